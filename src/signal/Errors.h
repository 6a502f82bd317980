#pragma once

#include <stdexcept>
#include <string>

namespace kelvaro {

// Every error the program raises on purpose; Text() is the text the user reads.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text), text_(text) {}
    // The whole text: one that holds a NUL byte (a script's word can) goes on past it, where
    // what() ends.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// A setting whose text or value cannot give a signal.
class ValueError : public Error {
public:
    using Error::Error;
};

// A text that is no whole number where one is required.
class ConvertError : public ValueError {
public:
    explicit ConvertError(const std::string& text);
};

class FloatOverflowError : public ValueError {
public:
    FloatOverflowError();
};

class InvalidOperationError : public ValueError {
public:
    InvalidOperationError();
};

// A setting that converts but lies outside what a buffer can hold.
class RangeError : public ValueError {
public:
    using ValueError::ValueError;
};

// The signal buffer could not be grown.
class StreamError : public Error {
public:
    StreamError();
};

// A file could not be written.
class FileError : public Error {
public:
    using Error::Error;
};

class FileCreateError : public FileError {
public:
    explicit FileCreateError(const std::string& fileName);
    // With the system's reason, where the name alone does not say what is wrong.
    FileCreateError(const std::string& fileName, const std::string& reason);
};

class StreamWriteError : public FileError {
public:
    StreamWriteError();
};

// A sound device that cannot be opened or started: "Cannot open the sound device "NAME": REASON".
class SoundDeviceError : public Error {
public:
    SoundDeviceError(const std::string& deviceName, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Reading or writing a text file of the program (presets, scripts) failed.
class InOutError : public Error {
public:
    // From the system's error number: "File not found", "Invalid filename", "Too many open
    // files", "File access denied", or "I/O error N".
    static InOutError FromSystemError(int error);
    // The same for opening or creating `path`, where a missing folder is a bad name.
    static InOutError ForFile(const std::string& path, int error);
    // An integer line that does not convert.
    static InOutError InvalidNumericInput();

private:
    using Error::Error;
};

// The desktop's file type registration could not be written; the name is that of the value
// that could not be set (empty for the default value).
class RegistryError : public Error {
public:
    explicit RegistryError(const std::string& valueName);
};

} // namespace kelvaro
