// Error texts and folder-path helpers of the application.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text of a result code for the batch report: our own text for the standard
// codes, the system's text (strerror) for errors in the 0x8007xxxx form and for
// plain Windows error numbers, otherwise "Unknown error: %08x".
std::string GetErrorText(std::uint32_t code);

// Index of the first c in text, -1 when there is none. c is an ASCII
// character: no byte of a longer UTF-8 character is one, so the search never
// lands inside a character.
int FindChar(std::string_view text, char c);

// Removes one trailing '/' when there is one.
void RemoveTrailingSlash(std::string& path);
// The path ends in exactly one '/' afterwards (the name is the historical one).
void AddTrailingBackslash(std::string& path);
// Creates every folder along the path. isFile: the last component is a file
// name, and the answer is whether the folder that is to hold it exists; else the
// whole path is created and the answer is whether it is a folder now. Paths are
// used whole, whatever their length.
bool MakePath(const std::string& path, bool isFile);
