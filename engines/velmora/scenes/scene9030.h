#ifndef VELMORA_SCENES_SCENE9030_H
#define VELMORA_SCENES_SCENE9030_H

#include "scenes/presentation_scene.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Velmora {

/*
 * RESOURCE.I03, little-endian: a 320-byte header of which only uint32 scene
 * size S (byte 160) and uint32 palette size P (byte 164, at most 768) are
 * used, then S picture bytes in rows of 1024 and P palette bytes. A picture
 * of 983,040 bytes (1024 x 960) is a whole two-part scene; any other size is
 * the lower part, placed from row 480 below the picture carried over.
 */
static const uint32 kI03HeaderBytes = 320;
static const uint32 kI03WholeSceneBytes = 1024 * 960;

/**
 * Reads an I03 stream over `buffer` and the start of `palette` (768 bytes);
 * false with a warning naming `name` when the spans do not fit the file or
 * the buffer or a read is short.
 */
bool loadI03Scene(Common::SeekableReadStream &stream, const char *name, IndexedSurfaceBuffer &buffer,
                  Common::Array<byte> &palette);

/**
 * The third intro scene: continues scene 9010's last frame and palette,
 * appends the I03 picture below it, holds, scrolls the view down 280 rows and
 * closes to black with a band sweep. It plays no sound of its own.
 */
class Scene9030 : public PresentationScene {
public:
	Scene9030(VelmoraEngine *engine, const IndexedSurfaceBuffer *sourceFrame,
	          const Common::Array<byte> *sourcePalette);

	bool load();
	/** False only when RESOURCE.I03 is missing or malformed. */
	bool play();

	uint32 presentRowOffset() const override { return _viewRow; }
	/** A band of a window whose top is buffer row `rowBase`. */
	void clearFinalSweepBand(uint32 rowBase, uint32 inset, uint8 thickness);

private:
	/** Black buffer, palette and view, presented. */
	bool endBlack();

	const IndexedSurfaceBuffer *_sourceFrame;
	const Common::Array<byte> *_sourcePalette;
	uint32 _viewRow;
};

} // namespace Velmora

#endif
