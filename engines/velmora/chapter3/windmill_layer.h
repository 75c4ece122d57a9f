#ifndef VELMORA_CHAPTER3_WINDMILL_LAYER_H
#define VELMORA_CHAPTER3_WINDMILL_LAYER_H

#include "common/array.h"
#include "common/types.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The windmill seen from rooms 3010 and 3020 (and the machine's wheel in
 * 3030): a loop on one of the room's layers, turning only while the machine
 * has set it going.
 */
namespace WindmillLayer {

constexpr uint32 kNoTrack = 0xFFFFFFFFu;
constexpr uint8 kFrames = 30;

/** Appends the (disabled) loop track of `layer`, frames 0 to frameCount - 1; kNoTrack without the layer. */
uint32 appendTrack(PlayableScene &scene, uint32 layer, uint8 frameCount, uint32 frameMillis);
/** The track back at `frame`, moving forward from time 0, the layer showing it, and enabled by the flag. */
void resetTrack(PlayableScene &scene, uint32 track, uint32 layer, uint8 frame);
/** Enables the track exactly while the windmill turns. */
void followFlag(PlayableScene &scene, uint32 track);
/** Copies the room's composite into a 1024 x 480 work picture. */
void copyCompositeTo(PlayableScene &scene, Common::Array<byte> &work);
/** Copies a work picture back over the whole composite. */
void copyCompositeFrom(PlayableScene &scene, const Common::Array<byte> &work);
/** Applies one frame of a delta clip held in `clip` to a work picture. */
void applyClipFrame(const Common::Array<byte> &clip, uint32 frameCount, uint8 frame, Common::Array<byte> &work);

/** The frames of a room's transition clip, drawn by a function of the room. */
template <class Draw>
class FrameRenderer : public PlayableScene::TransitionFrameRenderer {
public:
	explicit FrameRenderer(Draw &draw) : _draw(draw) {}
	void drawFrame(uint8 frame) override { _draw(frame); }

private:
	Draw &_draw;
};

/** The room's music, with `sample` looping at `volume` while the windmill turns. */
AmbientAudioProfile ambientProfile(const PlayableScene &scene, uint16 room, uint8 sample, uint8 volume);

/** Whether the windmill turns. */
bool turns(PlayableScene &scene);

} // namespace WindmillLayer

} // namespace Velmora

#endif
