// JSON Lines output (/J): one "file" record per listed file, in the order of
// the result log, then one "summary" record, which also a run that fails
// or is refused writes where its JSON output exists; UTF-8 without a byte-order
// mark, each record ended by LF. Documented in the README as a promise: new
// fields may come, none goes or changes its name.
//
// A path is {"text": "..."} where it is valid Unicode, else {"bytes":
// "<base64>"} of the exact name bytes (POSIX: the bytes on disk; Windows:
// WTF-8 of its lone surrogates), so that no name is ever changed on the way.
// Control characters are escaped by JSON's rules, never replaced.
//
// Error contract: OpenJsonOutput answers false, with the message written,
// when the file cannot be created. Standard output that cannot be written
// raises EInOutError, as the console does; a file that cannot be written is
// reported at the end (CloseJsonOutput).
#pragma once

#include <optional>
#include <string>

#include "app/results.h"

// True when the run writes JSON (/J given).
bool JsonWanted();

// Standard output carries the JSON (/J, /J:-, or a file that is standard
// output): from the start on, before the command line is read whole, so
// that also a run refused on its command line ends it with a summary record.
void SendJsonToStandardOutput();

// Creates the JSON file; false after the beep and the message that the file
// cannot be written, or that standard output, where the JSON should go, is
// closed.
bool OpenJsonOutput();

// The record of one listed file; `violation` only in check mode.
void WriteJsonFile(const TFileResult& result, bool violation);

// The summary record, then the end of the output: false after the message,
// when the file could not be written whole.
bool CloseJsonOutput();

// At the very end of every run: the summary record that the JSON output
// still lacks (the run failed or was refused before its summary), to
// standard output where the JSON goes there, or to the file once it was
// made. A command line refused before anything was opened makes no file.
void FinishJsonOutput();

// The JSON forms, exposed for the tests.
std::string JsonPath(const std::u16string& path);
// UTF-16 units that are no name (a list entry that is no valid UTF-16):
// {"bytes": ...} of their WTF-8 form.
std::string JsonUnits(const std::u16string& units);
std::string JsonFileRecord(const TFileResult& result, std::optional<bool> violation);
