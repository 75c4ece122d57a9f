// Playing a loaded delta animation: frames written into the scene
// background at their interval, with their sound effects.

#include "backend/system.h"
#include "common/endian.h"
#include "common/path.h"

#include "qorv2.h"
#include "script/executor.h"
#include "sound/music.h"

namespace Qorv2 {

// Frames are numbered from 1: a first of 0 means 1, a last of 0 or past the end means the final
// frame, and a reversed range shrinks to the last frame alone. With 10 frames, first 0 and last 12
// store frames 0 to 9 internally. The first frame is drawn at once.
bool Qorv2Engine::startDeltaPlayback(uint16 first, uint16 last, uint16 interval, bool installPalette) {
	DeltaAnimState &d = _deltaState;
	if (!d.loaded || d.numFrames == 0)
		return false;
	if (first == 0)
		first = 1;
	if (last == 0 || last > d.numFrames)
		last = d.numFrames;
	if (last < first)
		first = last;
	d.firstFrame = d.currentFrame = (uint16)(first - 1);
	d.lastFrame = (uint16)(last - 1);
	// An interval of 0 counts as 1, so every tick then draws a frame.
	d.interval = interval ? interval : 1;
	d.counter = 0;
	d.playing = true;
	d.installPalette = installPalette;
	// The palette is installed when asked for or when playback starts at the first frame; the
	// working copy goes through expandPalette6To8 before the host gets it.
	if (installPalette || d.firstFrame == 0) {
		_scenePalette = d.palette;
		_workingPalette = d.palette;
		expandPalette6To8(_workingPalette);
		if (g_system && g_system->getPaletteManager())
			g_system->getPaletteManager()->setPalette(_workingPalette.data(), 0, _workingPalette.size());
	}
	playDeltaFrameSfx(d.currentFrame);
	if (d.currentFrame < d.frameList.size())
		applyDeltaFrameToBackground(d.frameList[d.currentFrame]);
	// A one-frame range ends playback right here.
	if (++d.currentFrame > d.lastFrame)
		d.playing = false;
	return true;
}

// Returns true while playing; a frame is drawn on every interval-th call, and the last frame
// releases the music ducking.
bool Qorv2Engine::tickDeltaPlayback() {
	DeltaAnimState &d = _deltaState;
	if (!d.playing)
		return false;
	if (++d.counter < d.interval)
		return true;
	d.counter = 0;
	playDeltaFrameSfx(d.currentFrame);
	if (d.currentFrame < d.frameList.size())
		applyDeltaFrameToBackground(d.frameList[d.currentFrame]);
	if (++d.currentFrame > d.lastFrame) {
		d.playing = false;
		music().setSmfDucked(false, 50);
		return false;
	}
	return true;
}

// Each strip fills one row from word pairs: a signed skip added to x, then a byte count, with a
// count of 0 ending the strip. A code below 0x80 copies that many following bytes; a higher code
// repeats the next byte code minus 0x80 times, so 0x83 0x05 writes three pixels of 5. Writes
// outside the inclusive frameRange or the surface are dropped but still advance x.
void Qorv2Engine::applyDeltaFrameToBackground(const DeltaFrame &frame) {
	Graphics::ManagedSurface &bg = _sceneBackground;
	if (bg.empty())
		return;
	const Common::Rect &clip = _deltaState.frameRange;
	for (const DeltaStrip &strip : frame.strips) {
		const int y = strip.row;
		if (y < clip.top || y > clip.bottom || y >= bg.h)
			continue;
		byte *row = (byte *)bg.getBasePtr(0, y);
		const Common::Array<byte> &data = strip.spans;
		const uint size = data.size();
		uint p = 0;
		int x = 0;
		const auto put = [&](byte pixel) {
			if (x >= clip.left && x <= clip.right && x >= 0 && x < bg.w)
				row[x] = pixel;
			x++;
		};
		while (p + 4 <= size) {
			x += (int16)READ_LE_UINT16(data.data() + p);
			uint left = READ_LE_UINT16(data.data() + p + 2);
			p += 4;
			if (left == 0)
				break;
			while (left && p < size) {
				const byte b = data[p++];
				if (b < 0x80) {
					const uint count = MIN<uint>(b, left);
					for (uint i = 0; i < count && p < size; i++)
						put(data[p++]);
					left -= count;
				} else {
					if (p >= size)
						break;
					const byte pixel = data[p++];
					const uint count = MIN<uint>(b - 0x80u, left);
					for (uint i = 0; i < count; i++)
						put(pixel);
					left -= count;
				}
			}
		}
	}
}

void Qorv2Engine::playDeltaFrameSfx(uint16 frame) {
	for (const DeltaSfxEvent &event : _deltaState.sfxEvents) {
		if (event.frame != frame || event.file.empty())
			continue;
		if (event.duck)
			music().setSmfDucked(true, _waveVolumePercent);
		playAudioFile(Common::Path("SOUNDFX").appendComponent(Script::stripAudioExtension(event.file)), false);
	}
}

} // namespace Qorv2
