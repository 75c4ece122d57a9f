/*
 * Finds the first file named basePath plus one of five extensions, tried in a fixed order, and
 * builds a seekable stream for it with the decoder that extension calls for.
 */
#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "common/archive.h"
#include "common/path.h"
#include "video/audio_file.h"

namespace Audio {

SeekableAudioStream *SeekableAudioStream::openStreamFile(const Common::Path &basePath) {
	// WAV is ours; the compressed formats go through FFmpeg.
	static const char *const kExtensions[] = {".wav", ".flac", ".ogg", ".mp3", ".m4a"};
	for (const char *extension : kExtensions) {
		const Common::Path path = basePath.append(extension);
		Common::SeekableReadStream *file = SearchMan.createReadStreamForMember(path);
		// The first file found wins: if it cannot be decoded, the null result is returned without
		// trying later extensions.
		if (!file)
			continue;
		// Comparing pointers works because extension points into kExtensions itself, whose first
		// entry is the WAV one.
		if (extension == kExtensions[0])
			return makeSeekableWAVStream(file, Common::DisposeAfterUse::YES);
		return Video::makeCompressedAudioStream(file, Common::DisposeAfterUse::YES, path.toString().c_str());
	}
	return nullptr;
}

} // namespace Audio
