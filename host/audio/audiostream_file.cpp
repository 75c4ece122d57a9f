#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "common/archive.h"
#include "common/path.h"

namespace Audio {

SeekableAudioStream *SeekableAudioStream::openStreamFile(const Common::Path &basePath) {
	Common::SeekableReadStream *file = SearchMan.createReadStreamForMember(basePath.append(".wav"));
	if (!file)
		return nullptr;
	return makeSeekableWAVStream(file, Common::DisposeAfterUse::YES);
}

} // namespace Audio
