#pragma once
// The memory switch file: 13 "((" model tag ")", the write command prefix of the mode, the switch data and
// 00. The same prefix and data, after five zero bytes, are the write command the page sends.

#include <cstdint>
#include <string>
#include <vector>

// The write command prefix of a mode (1: the display unit).
std::vector<std::uint8_t> MemorySwitchWritePrefix(int mode);
// The write command: five zero bytes, the prefix, the data and 00.
std::vector<std::uint8_t> MemorySwitchWriteCommand(int mode, const std::uint8_t* data, std::size_t size);
// The four characters naming the model: the model byte in two hex digits, each digit's code in two more.
std::string MakeDipFileHeader(std::uint8_t modelByte);
// The first 8 + prefix bytes a file of the model and mode begins with.
std::string MemorySwitchFileHead(std::uint8_t modelByte, int mode);
// The whole file.
std::string MemorySwitchFileBytes(std::uint8_t modelByte, int mode, const std::uint8_t* data,
                                  std::size_t size);
// The switch data of a file's bytes: 0, 112 when the head or the length is wrong (244 when empty or
// larger than 64 MiB).
int MemorySwitchFileData(const std::string& file, std::uint8_t modelByte, int mode, std::size_t size,
                         std::vector<std::uint8_t>& data);
