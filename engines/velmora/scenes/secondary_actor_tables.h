#ifndef VELMORA_SCENES_SECONDARY_ACTOR_TABLES_H
#define VELMORA_SCENES_SECONDARY_ACTOR_TABLES_H

#include "common/array.h"
#include "common/types.h"

#include "chunk_image.h"
#include "rooms/playable_scene.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Velmora {

/**
 * The player character's frames as the office cut-scene shows them, read
 * from RESOURCE.000: body frames of six facings (entries 52 to 57, at most
 * 160,000 bytes each), their 28-byte descriptors (58, at most 78 used),
 * speech frames of six facings (59 to 64, at most 16,000 bytes each), their
 * 16-byte descriptors (65, at most 30 used), all back to back from entry 52's
 * offset, and colours 208 to 232 (entry 66, 75 bytes).
 */
struct SecondaryActorTables {
	static const uint32 kSpeechBlockSize = 16000;
	static const uint32 kSpeechFramesPerFacing = 5;
	static const uint32 kSpeechDescriptorCount = 30;
	static const uint32 kBodyDescriptorCount = 78;

	ActorSpriteBank body;
	Common::Array<byte> speechPixels;
	Common::Array<SecondaryActorSpriteDescriptor> speechFrames;
};

/**
 * Fills `tables` and bytes 624 to 698 of `palette` (at least 699 bytes) from
 * a RESOURCE.000 stream; false after one warning naming "RESOURCE.000" when
 * an entry does not fit its limit, its record size or the file.
 */
bool loadSecondaryActorTables(Common::SeekableReadStream &file, SecondaryActorTables &tables,
                              Common::Array<byte> &palette);

} // namespace Velmora

#endif
