#pragma once
// The texts of the file-writing failures, each written once for the whole
// system. Plain characters, so that the standard-library core of gif/ can use
// them too; %1 is filled in by the raiser.

namespace files::msg {
inline constexpr char kCannotCreate[] = "Cannot create file %1";
inline constexpr char kWriteError[] = "Stream write error";
inline constexpr char kNameTooLong[] = "File name too long: %1";
inline constexpr char kOutOfMemory[] = "Out of memory";
inline constexpr char kUnknownError[] = "Unknown error";
// Our own: an output that is one of the command's inputs.
inline constexpr char kOutputIsInput[] = "%1 — входной файл этого же задания; он не заменяется";
} // namespace files::msg
