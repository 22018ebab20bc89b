#pragma once

#include <cstddef>
#include <cstdint>

// Every cap the program puts on what comes from outside, in one place: what it guards, and what a
// user meets at it. A cap is for input that another program, a device, a file or the network
// declares or sends, never for the program's own texts (a drag between its own views carries
// any number of rows). The largest real inputs are tested at the boundaries: an archive of
// zipEntries entries with real names, a preferences file of preferencesFileBytes, a drag of 20,000
// files.
namespace ferrin::limits
{
// ---- files and settings that other programs write ----

// The shared preferences file (the companion writes it, users edit it). A real one holds a few
// dozen values, some kilobytes. At the cap the file is not read: the defaults and the values this
// program has set stay in force, with an error line in the log.
inline constexpr size_t preferencesFileBytes = size_t (1) << 20;

// Any XML read from a file or a setting, and its markup count (each nesting level needs a '<', so
// the count bounds the parser's recursion). At either cap the text is not parsed: the user's
// settings file is moved aside and the settings start fresh, a value reads as absent. The
// program's own drag texts are not held to these (they grow with the rows dragged); only their
// nesting is capped.
inline constexpr size_t xmlTextBytes = size_t (1) << 20;
inline constexpr int xmlMarkupCount = 4096;

// JSON from the network or an archive: nesting depth. Deeper is refused as malformed (an update
// check that finds nothing, an archive refused with the reason).
inline constexpr int jsonNesting = 64;

// ---- archives (backups, sound packages, dropped packages, OS images) ----

// A manifest is a few kilobytes; the largest legitimate entry is a 64 MiB sample or an OS image of
// tens of megabytes; a device's whole storage fits in a few gigabytes; a project or package has at
// most a few thousand files. An archive past any of these is refused whole, with the reason in the
// row ("... entries, more than the 20000 allowed").
inline constexpr int64_t zipManifestBytes = int64_t (16) << 20;
inline constexpr int64_t zipEntryBytes = int64_t (512) << 20;
inline constexpr int64_t zipArchiveBytes = int64_t (16) << 30;
inline constexpr int zipEntries = 20000;
// The central directory of zipEntries entries with long names stays far below this.
inline constexpr int64_t zipDirectoryBytes = int64_t (64) << 20;

// ---- files a user hands to a job ----

// A SysEx or OS-image file: the largest real one is a few megabytes. Past it the row fails "The
// file ... holds N bytes, more than the 134217728 allowed", before anything is sent.
inline constexpr int64_t sysexFileBytes = int64_t (128) << 20;

// ---- other programs and the network ----

// A file list offered on the clipboard by another program: thousands of paths fit in a fraction of
// this. A larger offer is not read: the paste finds no files.
inline constexpr size_t clipboardFileListBytes = size_t (8) << 20;

// A second launch's command line handed to the running instance (one path; PATH_MAX is 4096). A
// longer one is not handed over: the launch says "the path is too long to hand over".
inline constexpr size_t handOverTextBytes = 16384;

// A link opened in the browser (from the update service or the program's own pages). A longer one
// is not opened.
inline constexpr int linkLength = 8192;

// An HTTP answer (the product list is a few kilobytes): a longer body is an error, and the update
// check finds nothing. An OS image download may be as large as a SysEx file; a larger one fails its
// row.
inline constexpr size_t httpAnswerBytes = size_t (1) << 20;
inline constexpr int64_t httpDownloadBytes = sysexFileBytes;

// ---- devices and the engine socket ----

// The largest message the engine peer may declare (a file chunk is 32 KiB); past it the connection
// is closed as broken, and the device shows as lost.
inline constexpr int32_t engineMessageBytes = 4 * 1024 * 1024;

// The same messages travel over the MIDI ports, packed in SysEx frames: a longer SysEx message is
// dropped with an error line as soon as it is seen to pass its frame's size, and the next frame is
// answered as usual.
inline constexpr int32_t deviceMessageBytes = engineMessageBytes;

// A block a device's short reply declares is filled with zeros past the payload only this far; a
// reply declaring more is malformed, and the call fails as unanswered.
inline constexpr int32_t deviceBlockZeroFill = 64 * 1024;

// A device reads a string field up to this many characters: a longer path is refused before it is
// sent ("The path is too long for the device: N characters, the device takes at most 255"), since
// the device would read another file.
inline constexpr size_t deviceStringLength = 255;

// The device's largest sample: a file that would convert to more is refused before it is read,
// with the reason in the row ("Maximum file size exceeded").
inline constexpr int64_t deviceSampleDataBytes = 0x4000000;
} // namespace ferrin::limits
