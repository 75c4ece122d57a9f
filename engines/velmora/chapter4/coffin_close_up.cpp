/*
 * Plays a full-screen coffin close-up between a room's lid animation and its return. run() checks
 * the room's chunks and loads a 1024×480 picture with its palette. It opens the lid and closes the
 * screen to black with clear(). It then opens the picture with reveal() and plays two delta clips
 * with playDeltaClip(). Finally it closes to black again, restores the viewport and rebuilds the
 * room's hotspots. It reveals the room under the saved palette, closes the lid and puts the saved
 * palette back. All steps draw into the room's scene framebuffer and working palette.
 * advancePaletteCycle() is static and turns colours while the room's own timer feeds it.
 */
#include "chapter4/coffin_close_up.h"

#include "chapter4/chapter4_state.h"
#include "common/textconsole.h"
#include "indexed_buffer.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

// One byte per pixel for the 1024×480 CLUT8 picture, 491520 bytes; run() refuses a picture chunk
// of any other size.
const uint32 kPictureBytes = 1024 * 480;
// 256 colours of three bytes each, the most a palette chunk may hold.
const uint32 kPaletteBytes = 768;
// 176 colours × 3 bytes: only colours 0..175 of the close-up palette go into the merged palette,
// and colour 176 (bytes 528..530) is then blacked.
const uint32 kMergedPaletteBytes = 528;
const uint16 kCloseUpViewportX = 112;
const uint32 kStepMillis = 75;

// A surface with no pixel buffer or a zero dimension counts as absent, so reveal() and clear()
// skip drawing instead of touching it.
bool hasPixels(const Graphics::ManagedSurface &surface) {
	return surface.getPixels() && surface.w > 0 && surface.h > 0;
}

} // namespace

// Holds the last frame (22 of 0..22) for steps 0..10, runs frames 0..22 over steps 11..33, then
// holds frame 22 again until step 43. For example, step 20 shows frame 9.
uint8 CoffinCloseUp::deltaClipFrame(uint32 step) {
	if (step < 11)
		return 22;
	if (step < 34)
		return (uint8)(step - 11);
	return 22;
}

// Turns the eight colours 168..175 one place per whole 60 ms and keeps the remainder in `elapsed`.
// For example, 50 ms pending plus 75 new gives two turns and leaves 5. A palette under 528 bytes
// still drains the time but turns nothing.
bool CoffinCloseUp::advancePaletteCycle(PlayableScene &room, uint32 &elapsed, uint32 elapsedMs) {
	Common::Array<byte> &palette = room.surfaces().workingPalette;
	bool turned = false;
	for (elapsed += elapsedMs; elapsed >= kPaletteCycleMillis; elapsed -= kPaletteCycleMillis) {
		if (palette.size() <= 527)
			continue;
		byte last[3];
		// Colour 175 is saved first because the memmove below overwrites it as colours 168..174
		// shift up into 169..175; the saved colour then becomes 168.
		memcpy(last, &palette[175 * 3], 3);
		memmove(&palette[169 * 3], &palette[168 * 3], 7 * 3);
		memcpy(&palette[168 * 3], last, 3);
		room.invalidatePresentationPalette();
		turned = true;
	}
	return turned;
}

bool CoffinCloseUp::reveal(const Graphics::ManagedSurface &picture, const Common::Array<byte> &palette) {
	Graphics::ManagedSurface &composite = _room.surfaces().sceneFramebuffer;
	if (!hasPixels(composite) || !hasPixels(picture))
		return false;
	// Blacks the composite and shows it under the old palette before switching palettes, so the
	// swap never shows the old image in the new colours.
	composite.fillRect(Common::Rect(composite.w, composite.h), 0);
	_room.presentFrame(nullptr, nullptr, true);
	// Skips self-assignment when the caller passes the working palette itself.
	if (&palette != &_room.surfaces().workingPalette)
		_room.surfaces().workingPalette = palette;
	_room.invalidatePresentationPalette();
	_room.presentFrame(nullptr, nullptr, true);
	// Twelve passes, with inset 220, 200, … 0. Each pass copies the picture's bands for that
	// inset, so the shown frame grows as the inset shrinks.
	for (int inset = 220; inset >= 0; inset -= 20) {
		if (_room.animationPlaybackShouldStop())
			break;
		forEachRoomCurtainBand(_room.viewportX(), inset, [&](const Common::Rect &band) {
			Common::Rect source = band;
			// Bands are clipped to the picture's own size, so a band beyond it copies nothing.
			source.clip(Common::Rect(picture.w, picture.h));
			if (!source.isEmpty())
				composite.blitFrom(picture, source, Common::Point(source.left, source.top));
		});
		_room.presentFrame(nullptr, nullptr, true);
		// A true poll ends the reveal at once and reports failure, leaving the picture partly
		// shown.
		if (_room.pollEvents(false))
			return false;
	}
	if (_room.animationPlaybackShouldStop())
		return false;
	// The final whole copy shows any pixels the bands never covered.
	composite.blitFrom(picture);
	_room.presentFrame(nullptr, nullptr, true);
	return true;
}

bool CoffinCloseUp::clear() {
	Graphics::ManagedSurface &composite = _room.surfaces().sceneFramebuffer;
	// Insets grow from 0 to 220, the reverse of reveal(). Each pass zeroes the rows of that
	// inset's bands, so the black closes inward.
	for (int inset = 0; inset <= 220 && hasPixels(composite); inset += 20) {
		if (_room.animationPlaybackShouldStop())
			break;
		forEachRoomCurtainBand(_room.viewportX(), inset, [&](const Common::Rect &band) {
			for (int row = band.top; row < band.bottom; row++)
				clearSurfaceRun(composite.rawSurface(), row, band.left, band.width());
		});
		_room.presentFrame(nullptr, nullptr, true);
		// Unlike reveal(), a true poll only cuts the curtain short. The palette is still blacked
		// below, and the result depends on the stop request alone.
		if (_room.pollEvents(false))
			break;
	}
	// Zeroing every palette entry makes the screen fully black even where bands left pixels.
	for (byte &b : _room.surfaces().workingPalette)
		b = 0;
	_room.invalidatePresentationPalette();
	_room.presentFrame(nullptr, nullptr, true);
	return !_room.animationPlaybackShouldStop();
}

bool CoffinCloseUp::playDeltaClip(uint32 chunk) {
	// Each step draws one delta frame of the 23-frame clip. Steps must run in order, because each
	// frame is applied on top of the last.
	for (uint32 step = 0; step < kDeltaClipSteps; step++) {
		if (_room.animationPlaybackShouldStop())
			return false;
		_room.drawClipFrameDelta(chunk, kDeltaClipFrames, deltaClipFrame(step));
		_room.presentFrame(nullptr, nullptr, true);
		// Room samples 4 and 5 and resident effect 1 are tied to fixed steps of the clip.
		if (step == 10 || step == 26)
			playRoomSample(_room, 4, 100);
		else if (step == 15 || step == 32)
			playRoomSample(_room, 5, 100);
		else if (step == 12 || step == 14 || step == 19 || step == 24 || step == 28)
			_room.playResidentSoundEffect(1, 100);
		// The last step returns without waiting, so the next stage starts right after the final
		// frame.
		if (step + 1 == kDeltaClipSteps)
			return true;
		if (_room.waitFullscreenAnimationFrame(kStepMillis, false))
			return false;
	}
	return true;
}

// Lid frames play at 75 ms each and cannot be skipped; sprite parameter 4 is passed unchanged to
// the layer sequence.
bool CoffinCloseUp::playLid(uint32 first, uint32 last, const uint8 *map, uint32 mapLength, bool clearWhenDone) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = kStepMillis;
	range.allowSkip = false;
	return _room.playResourceLayerSequence(_params.lidLayer, _params.lidChunk, 4, map, mapLength, range,
	                                       clearWhenDone);
}

void CoffinCloseUp::hideLid() {
	_room.clearSceneLayer(_params.lidLayer);
}

// Returns true only when the closing lid animation succeeds; every earlier failure or stop still
// restores the viewport and palette where it reaches them.
bool CoffinCloseUp::run() {
	SceneResources &resources = _room.resources();
	const Common::String archive = _room.config().archiveName;
	// Every listed chunk must be valid before anything is drawn; a single missing chunk aborts
	// with a warning and leaves the room untouched.
	for (uint32 chunk : _params.checkedChunks) {
		if (!resources.chunkTable.isValidChunk(chunk)) {
			warning("Scene %u coffin insert is missing %s chunk %u", _params.room, archive.c_str(), chunk);
			return false;
		}
	}
	Graphics::ManagedSurface picture(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
	Common::Array<byte> palette;
	palette.resize(kPaletteBytes);
	// The picture must fill the screen exactly; a palette may be short, never long.
	const uint32 pictureBytes = resources.archive.chunkSize(_params.pictureChunk);
	const uint32 paletteBytes = resources.archive.chunkSize(_params.paletteChunk);
	if (pictureBytes != kPictureBytes || paletteBytes == 0 || paletteBytes > kPaletteBytes ||
	    !_room.loadFixedChunk(_params.pictureChunk, picture, kPictureBytes) ||
	    !_room.loadFixedChunk(_params.paletteChunk, palette, kPaletteBytes)) {
		warning("Scene %u failed to load the coffin insert framebuffer or palette", _params.room);
		return false;
	}
	Common::Array<byte> &working = _room.surfaces().workingPalette;
	// The room's palette is copied before any change, so it can be restored at the end whatever
	// path is taken.
	const Common::Array<byte> saved = working;
	const uint16 viewportX = _room.viewportX();
	Common::Array<byte> merged = working;
	// The copy length is the smallest of the chunk size, 528 and both array sizes. A 768-byte
	// chunk replaces colours 0..175; a 300-byte chunk replaces only colours 0..99, and the room's
	// colours remain elsewhere.
	const uint32 n = MIN<uint32>(MIN<uint32>(paletteBytes, kMergedPaletteBytes),
	                             MIN<uint32>(merged.size(), palette.size()));
	if (n)
		memcpy(&merged[0], &palette[0], n);
	if (merged.size() > 530)
		merged[528] = merged[529] = merged[530] = 0;

	// Frames 0 to 3 open the lid and leave it on its layer; if this fails, the lid is hidden and
	// nothing else runs.
	if (!playLid(0, 3, nullptr, 0, false)) {
		hideLid();
		return false;
	}
	bool completed = false;
	bool viewportBack = false;
	// Each stage runs only if the previous one succeeded. `going` drops to false at the first stop
	// or interruption, and the rest are skipped.
	if (clear()) {
		_room.setViewportX(kCloseUpViewportX);
		_room.surfaces().sceneFramebuffer.blitFrom(picture);
		// Resets the shared cycle time so the colour turning starts from zero when the close-up
		// appears.
		_cycleElapsed = 0;
		bool going = reveal(picture, merged);
		if (going && _params.leadWaitMillis)
			going = !_room.waitFullscreenAnimationFrame(_params.leadWaitMillis, false);
		going = going && playDeltaClip(_params.firstClip);
		going = going && !_room.waitFullscreenAnimationFrame(_params.betweenWaitMillis, false);
		going = going && playDeltaClip(_params.secondClip);
		if (going) {
			const bool cleared = clear();
			_room.setViewportX(viewportX);
			viewportBack = true;
			// The seen flags are set only when the final clear finished without a stop request.
			if (cleared) {
				completed = true;
				roomFlag(_room, C4::kFlagCoffinSeen) = 1;
				roomFlag(_room, C4::kFlag4090CoffinSeen) = 1;
			}
		}
	}
	if (!viewportBack)
		_room.setViewportX(viewportX);
	// 0xFF asks for a full rebuild of the room's hotspots and patches after the close-up.
	_room.applySceneStateToHotspotsAndPatches(0xFF);
	// The lid is forced to its open frame 3 and made visible, so the room composite drawn next
	// shows the coffin still open.
	if (SceneLayerStack::LayerState *lid = _room.layerStack().activeLayer(_params.lidLayer)) {
		lid->sprite.arenaChunk = _params.lidChunk;
		lid->sprite.spriteParameter = 4;
		lid->sprite.frameMap = nullptr;
		lid->sprite.frameMapLength = 0;
		lid->sprite.setFrame(3);
		lid->sprite.visible = true;
	}
	_room.drawPlayableComposite();
	Graphics::ManagedSurface roomPicture(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
	roomPicture.blitFrom(_room.surfaces().sceneFramebuffer);
	bool result = false;
	// On a stop request, the room picture is put back without a transition and the lid is hidden
	// instead of animated.
	if (_room.animationPlaybackShouldStop()) {
		_room.surfaces().sceneFramebuffer.blitFrom(roomPicture);
		hideLid();
	} else if (reveal(roomPicture, saved) && completed) {
		// A closing frame map plays frames 0 to 3 through that map; without one, the lid plays
		// frames 3 down to 0. Either way, the layer is cleared afterwards.
		result = _params.closingFrameMap ? playLid(0, 3, _params.closingFrameMap, _params.closingFrameMapLength, true)
		                                 : playLid(3, 0, nullptr, 0, true);
	} else {
		hideLid();
	}
	// Restoring here covers the paths where reveal() never installed the saved palette.
	working = saved;
	_room.invalidatePresentationPalette();
	return result;
}

} // namespace Velmora
