// String tables of the modules the framework loads UI text from. A program (or a
// language module) registers its table under its module handle; the framework
// reads the table of the language module (see ui_theme.h).
#pragma once
#include <map>
#include <string>

#include "win/types.h"

// Replaces the module's table.
void RegisterUIStringTable(HINSTANCE module, std::map<UINT, std::wstring> strings);
void UnregisterUIStringTable(HINSTANCE module);
// Copies the string into the buffer (at most size - 1 characters, terminated) and
// answers its length; 0 when the module has no such string.
int LoadUIString(HINSTANCE module, UINT id, LPWSTR buffer, int size);
