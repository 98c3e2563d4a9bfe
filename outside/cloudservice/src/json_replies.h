// JSON replies: a request with "ofmt=json" gets its XML reply as a JSON object.
#pragma once

#include <string>

#include "service.h"

namespace cloudservice {

// <response errno="0" a="1"><item b="2"/><item b="3"/></response> becomes
// {"errno":0,"a":"1","item":[{"b":"2"},{"b":"3"}]}: attributes are string members ("errno"
// a number), child elements arrays of objects by name, the text of an element without
// attributes or children a string. Empty for a text that is not such a document.
std::string XmlReplyToJson(const std::string& xml);

// The text as a JSON string (quotes, escapes of quotes, backslashes and control characters).
std::string JsonQuote(const std::string& text);

// The photo albums' form of the same reply: {"errno":N,"errmsg":"...","data":{...}} with
// every other attribute and child of "response" under "data". Empty when not a document.
std::string XmlReplyToDataJson(const std::string& xml);

// Turns an XML reply into JSON when the query asks for "ofmt=json" (binary replies and
// bare statuses stay as they are).
void ApplyReplyFormat(const ParamList& query, Reply& reply);

}  // namespace cloudservice
