// Masking of the photo API's reply bodies before they are dumped to the protocol folder.
#pragma once
#include <string>

namespace skydesk {

// The body with the values of the JSON members "tk", "etk" and "key" (and every credential
// the XML masking knows: token, cookie, password, sess_key...) written as asterisks. A JSON
// string value or a bare number/word is masked; the rest of the text is unchanged.
std::string MaskAlbumProtocolText(std::string text);

}  // namespace skydesk
