// Values built into the client that a deployment may replace: the photo API's request
// signing secret, the account interface's signing salt and parameter key, and the
// scrambling key of record files. Each comes from the current user's registry key
// "Software\VexaCloudUI\Settings" (string values "SignSecret", "SignSalt", "ParamKey",
// "RecordKey") and falls back to the built-in default when the value is missing or
// unusable. "SignSecret" and "RecordKey" are read once; the account values at each use, so
// that a changed setting reaches the next request. The setters replace a value for the rest
// of the process.
#pragma once
#include <string>

// The string value `name` of the settings key above; empty when it is missing or no string.
std::wstring ReadClientSetting(const wchar_t* name);
// True for a signing secret's form: 32 lower-case hexadecimal characters.
bool IsSignSecretText(const std::wstring& text);

// 32 lower-case hexadecimal characters.
std::wstring GetAppSignSecret();
void SetAppSignSecret(const std::wstring& secret);

// 9 characters: the salt of the account interface's "sig".
std::wstring GetAccountSignSecret();
void SetAccountSignSecret(const std::wstring& secret);

// 8 printable ASCII characters: the DES key (and initialisation vector) of the account
// interface's encrypted parameters and replies; the account service holds the same value.
std::string GetAccountParamKey();
void SetAccountParamKey(const std::string& key);

// 7 ASCII characters; the engine library writes record files with the same key.
std::string GetRecordFileKey();
void SetRecordFileKey(const std::string& key);
