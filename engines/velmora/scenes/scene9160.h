#ifndef VELMORA_SCENES_SCENE9160_H
#define VELMORA_SCENES_SCENE9160_H

#include "scenes/presentation_scene.h"

namespace Velmora {

class MusicPlayer;

/**
 * The credits: two 640 x 512 panels take turns, each carrying one credit
 * overlay; every credit is held 8 s and scrolled away with an eased 512-row
 * scroll. After the last one the scene waits for the music already playing,
 * fades out and hands the flow to the final scene, or ends it on Escape.
 */
class Scene9160 : public PresentationScene {
public:
	static const uint32 kPanelBytes = 640 * 512;

	explicit Scene9160(VelmoraEngine *engine);

	bool load();
	/** False when loading fails. */
	bool play();
	void stopAudio() override;
	uint32 presentRowOffset() const override { return _viewRow; }

	void buildInitialFrame();
	void fadeInPalette();
	void fadeOutPalette();

	uint32 lastOverlayChunk() const { return _lastOverlayChunk; }

private:
	/** The panel into buffer rows `firstRow` to + 511, overlay `chunk` over it. */
	void drawPanel(const Common::Array<byte> &panel, uint32 firstRow, uint32 chunk);
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }

	MusicPlayer *_music;
	Common::Array<byte> _loadedPalette;
	Common::Array<byte> _panelA;
	Common::Array<byte> _panelB;
	uint32 _lastOverlayChunk;
	uint32 _viewRow;
};

} // namespace Velmora

#endif
