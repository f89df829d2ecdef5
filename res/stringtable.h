// The string table: one place for every text the program shows.
#pragma once

#include <span>
#include <string>

#include <QString>

struct StringTableEntry {
    int id;
    const char* text; // UTF-8
};

// Entries in ascending id order, each id once.
std::span<const StringTableEntry> GetStringTable();

// The text of a string id; empty (never null) when the table has none.
const char* LoadResString(int id);
QString LoadResQString(int id);
// A command's status-bar prompt: its string up to the first newline.
QString LoadCommandPrompt(int id);
// A string's text with its "%s" (or the first and second) replaced literally:
// a path holding '%' stays as it is.
std::string FormatText(int id, const std::string& first, const std::string& second = std::string());
