#ifndef VELMORA_SCENES_SCENE9000_H
#define VELMORA_SCENES_SCENE9000_H

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The first intro scene: four 21-frame sprites on black, each growing in
 * while its palette fades in, holding four seconds and shrinking out while
 * the palette fades out, under the intro music. A step key skips one
 * animation; Escape ends the scene.
 */
class Scene9000 : public PresentationScene {
public:
	explicit Scene9000(VelmoraEngine *engine);

	/** False when a chunk of RESOURCE.I00 is missing or broken. */
	bool play();
	void stopAudio() override { _music.stop(); }

	/** Plays the loaded pair; false when a key interrupted it. */
	bool runChunk();

	MusicPlayer &music() { return _music; }

private:
	/** Erases the sprite's area and draws frame `frame`. */
	void drawSpriteFrame(uint16 frame);
	/** One fade step of components 0..764 toward (or from) the target; true once the fade is complete. */
	bool fadeStep(int &threshold, bool in);

	MusicPlayer _music;
	Common::Array<byte> _fadeTargetPalette;
	Common::Array<byte> _spriteChunk;
	IndexedSurfaceBuffer _background;
};

} // namespace Velmora

#endif
