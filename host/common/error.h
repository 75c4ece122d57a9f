#ifndef COMMON_ERROR_H
#define COMMON_ERROR_H

#include "common/str.h"

namespace Common {

/**
 * Result codes of engine runs, loads and saves. The numbers are fixed: plug-ins
 * and the launcher exchange them. Codes 5, 6, 8-10 and 13-16 are unused.
 */
enum ErrorCode {
	kNoError = 0,                ///< Also a normal end, quit or return to the launcher.
	kNoGameDataFoundError = 1,   ///< Configuration unreadable or no data path.
	kUnsupportedGameidError = 2, ///< The plug-in refuses this game.
	kUnsupportedColorMode = 3,   ///< The screen mode the game needs is not available.
	kAudioDeviceInitFailed = 4,  ///< Sound output or a music device could not be opened.
	kPathDoesNotExist = 7,       ///< A required file or folder is missing.
	kReadingFailed = 11,         ///< Load refused or failed, data missing or damaged.
	kWritingFailed = 12,         ///< Save refused or failed.
	kUnsupported = 17,           ///< The operation is not supported.
	/** A part of the game this build cannot play yet; the message names the part. */
	kNotAvailable = 18
};

/** An ErrorCode with an optional message; the launcher shows getDesc(). */
class Error {
public:
	Error(ErrorCode code = kNoError) : _code(code) {}
	Error(ErrorCode code, const String &message) : _code(code), _message(message) {}

	ErrorCode getCode() const { return _code; }
	const String &getMessage() const { return _message; }

	/**
	 * The code's description, followed by ": <message>" when there is a
	 * message; kNotAvailable reads "<message> is not available in this build".
	 */
	String getDesc() const;

	// != and the reversed forms (kNoError == err) follow from this one.
	bool operator==(ErrorCode code) const { return _code == code; }

private:
	ErrorCode _code;
	String _message;
};

/** The fixed English description of a code ("Unknown error" for unused codes). */
const char *getErrorDescription(ErrorCode code);

} // namespace Common

#endif
