#ifndef VELMORA_SAVEGAME_H
#define VELMORA_SAVEGAME_H

#include "common/error.h"
#include "common/serializer.h"
#include "common/stream.h"
#include "common/types.h"

#include "gameplay_state.h"

namespace Velmora {

// The engine's save body inside the host's save container: a version word,
// the whole GameplayState in fixed order, then an optional tagged block with
// the mine-station visit mask (added after the first releases, so a body
// that ends before it is complete).
//
// Version 0 has the same layout and loads like version 1.
static const uint32 kSaveVersionFirst = 0;
static const uint32 kSaveVersionCurrent = 1;

static const uint32 kSaveVersionBytes = 4;
/** The GameplayState part of the body, from just after the version word. */
static const uint32 kSaveStateBytes = 61655;
/** A body without the trailing block; it loads with a visit mask of 0. */
static const uint32 kSaveBodyBytesWithoutMineVisits = kSaveVersionBytes + kSaveStateBytes;
static const uint32 kMineVisitsTag = MKTAG('M', 'V', 'I', 'S');
static const uint32 kMineVisitsBlockBytes = 6;
static const uint32 kSaveBodyBytes = kSaveBodyBytesWithoutMineVisits + kMineVisitsBlockBytes;

/** One bool as one byte; loading takes any non-zero byte as true. */
void syncStateBool(Common::Serializer &s, bool &value);
/** `count` uint16 values, little-endian, in index order. */
void syncUint16Table(Common::Serializer &s, uint16 *values, uint32 count);

/**
 * Writes or reads the GameplayState part of the body (everything between the
 * version word and the trailing block). Reading stores raw values; a short
 * input shows as s.bytesSynced() below kSaveStateBytes.
 */
void syncGameplayState(Common::Serializer &s, GameplayState &state);

/**
 * Reads the optional trailing block. True with `mask` untouched when fewer
 * than 4 bytes remain, or when the next 4 bytes are not the tag (the stream
 * is then put back before them); false when the block is cut short or a read
 * or seek fails.
 */
bool loadMineVisits(Common::SeekableReadStream &stream, uint16 &mask);

/**
 * Repairs a freshly read state so that it keeps every invariant of
 * GameplayState and every story fact lies in the range its room expects.
 */
void normalizeLoadedGameState(GameplayState &state);

/**
 * Builds the whole body of `state` in memory and writes it to `stream` in
 * one piece; kWritingFailed when the stream refuses it.
 */
Common::Error writeSaveBody(const GameplayState &state, Common::WriteStream &stream);

/**
 * Reads a body into `state`: defaults, then the saved fields, then the load
 * repairs. On any failure `state` is left exactly as it was and the result
 * is kReadingFailed (with the version or unsupported-state message where
 * one applies). The caller re-reads the host's sound settings afterwards.
 */
Common::Error readSaveBody(Common::SeekableReadStream &stream, GameplayState &state);

} // namespace Velmora

#endif
