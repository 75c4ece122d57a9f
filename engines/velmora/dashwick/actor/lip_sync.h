#ifndef VELMORA_DASHWICK_ACTOR_LIP_SYNC_H
#define VELMORA_DASHWICK_ACTOR_LIP_SYNC_H

#include "common/array.h"
#include "common/types.h"

namespace Common {
class RandomSource;
class SeekableReadStream;
class U32String;
} // namespace Common

namespace Velmora {

static const uint16 kDashwickLipRecordings = 6000;

/**
 * Recording `n` of the lip-sync file "RESOURCE.004": a table of 6000
 * {uint32 offset; uint16 length} entries, then the recordings, one mouth
 * shape 0..5 per byte. `out` is only written on success.
 */
bool readDashwickLipRecording(Common::SeekableReadStream &file, uint16 n, Common::Array<byte> &out);

/**
 * The mouth shapes of a spoken line, from a recording or from the text
 * itself. Values 0..5 are mouth shapes (0 closed), 6..11 the same shapes
 * with closed eyes.
 */
class DashwickLipSync {
public:
	bool loadRecording(uint16 n);
	void start(const Common::U32String &text, uint32 now, uint32 duration, Common::RandomSource &random,
	           uint16 recording, bool randomMouth);
	/** The mouth at `now`; 0 once the line is over. */
	byte frame(uint32 now) const;

	const Common::Array<byte> &mouths() const { return _mouths; }
	uint32 duration() const { return _duration; }
	uint32 step() const { return _step; }

private:
	void buildFromText(const Common::U32String &text, Common::RandomSource &random, bool randomMouth);
	void closeEyes(Common::RandomSource &random);

	Common::Array<byte> _mouths;
	uint32 _start = 0;
	uint32 _duration = 0;
	uint32 _step = 80;
};

} // namespace Velmora

#endif
