/*
 * Helpers for a windmill loop on a room layer. appendTrack adds a disabled looping track, and
 * resetTrack and followFlag keep its enabled state equal to kFlagWindmillTurns as read by turns.
 * copyCompositeTo sizes a room-size work picture from the composite, applyClipFrame draws one
 * delta-clip frame into it, and copyCompositeFrom writes it back, so the three are called in that
 * order. ambientProfile swaps the room's sound for a looping sample while the flag is set.
 */
#include "chapter3/windmill_layer.h"

#include "chapter3/chapter3_state.h"
#include "rooms/playable_scene.h"
#include "delta_clip.h"
#include "gameplay_state.h"
#include "rooms/room_skeleton.h"

#include <cstring>

namespace Velmora {

namespace WindmillLayer {

uint32 appendTrack(PlayableScene &scene, uint32 layer, uint8 frameCount, uint32 frameMillis) {
	if (!scene.layerStack().activeLayer(layer))
		return kNoTrack;
	RealtimeAnimationTracks::Track track;
	track.mode = RealtimeAnimationTracks::kLoop;
	track.layerIndex = layer;
	track.frameMillis = frameMillis;
	track.firstFrame = 0;
	// frameCount must be at least 1. kFrames 30 gives frames 0 to 29.
	track.lastFrame = (uint8)(frameCount - 1);
	// Left disabled; followFlag or resetTrack turns it on.
	track.enabled = false;
	return scene.animationTracks().appendTrack(track);
}

void resetTrack(PlayableScene &scene, uint32 track, uint32 layer, uint8 frame) {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = scene.animationTracks().tracks();
	if (track >= tracks.size())
		return;
	RealtimeAnimationTracks::Track &t = tracks[track];
	// An out-of-range frame leaves the position alone, but the enabled state still follows the
	// flag.
	if (frame >= t.firstFrame && frame <= t.lastFrame) {
		t.currentFrame = frame;
		t.ascending = true;
		t.elapsedMillis = 0;
		scene.layerStack().setVisibleLayerFrame(layer, frame);
	}
	followFlag(scene, track);
}

void followFlag(PlayableScene &scene, uint32 track) {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = scene.animationTracks().tracks();
	if (track < tracks.size())
		tracks[track].enabled = turns(scene);
}

void copyCompositeTo(PlayableScene &scene, Common::Array<byte> &work) {
	Graphics::ManagedSurface &composite = scene.surfaces().sceneFramebuffer;
	work.resize(kRoomWidth * kRoomHeight);
	// Copies no more than the room size, and no more than the surface's height times pitch.
	memcpy(work.data(), composite.getPixels(), MIN<uint32>(work.size(), (uint32)composite.h * (uint32)composite.pitch));
}

void copyCompositeFrom(PlayableScene &scene, const Common::Array<byte> &work) {
	Graphics::ManagedSurface &composite = scene.surfaces().sceneFramebuffer;
	memcpy(composite.getPixels(), work.data(), MIN<uint32>(work.size(), (uint32)composite.h * (uint32)composite.pitch));
	// The bytes go straight into the pixels, so the whole surface is marked changed.
	composite.markAllDirty();
}

void applyClipFrame(const Common::Array<byte> &clip, uint32 frameCount, uint8 frame, Common::Array<byte> &work) {
	// The whole work picture is the target, with row pitch kRoomWidth, so it must first be sized
	// by copyCompositeTo.
	drawResourceDeltaClipFrame(clip, 0, clip.size(), frameCount, frame, work.data(), kRoomWidth, kRoomHeight,
	                           kRoomWidth, work.size());
}

AmbientAudioProfile ambientProfile(const PlayableScene &scene, uint16 room, uint8 sample, uint8 volume) {
	AmbientAudioProfile profile = chapterRoomAmbientProfile(room);
	if (turns(const_cast<PlayableScene &>(scene))) {
		profile.soundMode = AmbientAudioProfile::kLoopingSound;
		profile.loopingSample = sample;
		profile.soundVolume = volume;
	}
	return profile;
}

bool turns(PlayableScene &scene) {
	return roomFlag(scene, Chapter3::kFlagWindmillTurns) != 0;
}

} // namespace WindmillLayer

} // namespace Velmora
