// Reading values out of parsed JSON replies. The helpers never throw and never change the
// value they read; a member missing from an object reads as null.
#pragma once
#include <json/value.h>

#include <cstdint>

#include "mfc/cstring.h"

// The named member of an object, or a null value; never inserts into the value.
const Json::Value& JsonMemberValue(const Json::Value& value, const char* name);
// Element count of value[name] when value is an object holding name, else 0.
unsigned JsonMemberSize(const Json::Value& value, const char* name);
// Element count of value[name1][name2] when both levels are objects holding the names.
unsigned JsonNestedMemberSize(const Json::Value& value, const char* name1, const char* name2);
// Signed integer as is, a string through atoi; 0 for every other type.
int JsonToInt(const Json::Value& value);
// Signed integer widened (also an unsigned one within the signed 64-bit range), a string
// through the 64-bit decimal conversion; 0 otherwise.
std::int64_t JsonToInt64(const Json::Value& value);
int JsonMemberInt(const Json::Value& value, const char* name);
// A string decoded from UTF-8, a signed integer as "%d", "" otherwise.
CString JsonToText(const Json::Value& value);
CString JsonMemberText(const Json::Value& value, const char* name);
CString JsonToUtf8Text(const Json::Value& value);
CString JsonMemberUtf8Text(const Json::Value& value, const char* name);
