// Values built into the client that a deployment may replace: the photo API's request
// signing secret, the account interface's signing secret and the scrambling key of record
// files. Each is read once from the current user's registry key
// "Software\VexaCloudUI\Settings" (string values "SignSecret", "AccountSignSecret",
// "RecordKey") and falls back to the built-in default when the value is missing or
// unusable. The setters replace the value for the rest of the process.
#pragma once
#include <string>

// The string value `name` of the settings key above; empty when it is missing or no string.
std::wstring ReadClientSetting(const wchar_t* name);
// True for a signing secret's form: 32 lower-case hexadecimal characters.
bool IsSignSecretText(const std::wstring& text);

// 32 lower-case hexadecimal characters.
std::wstring GetAppSignSecret();
void SetAppSignSecret(const std::wstring& secret);

// 9 characters.
std::wstring GetAccountSignSecret();
void SetAccountSignSecret(const std::wstring& secret);

// 7 ASCII characters; the engine library writes record files with the same key.
std::string GetRecordFileKey();
void SetRecordFileKey(const std::string& key);
