// The lantern-lit maze of the montage: a darkened picture, a lit square
// around the actor graded by a light mask, and the actor's own animations.

#include "scenes/demo_montage_scene.h"

#include "common/endian.h"

#include "rooms/room_skeleton.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const uint32 kDemoMazePatchChunks[] = {11, 6, 13, 8, 9, 16};
const uint8 kDemoMazeStepDeltas[12] = {8, 8, 7, 5, 10, 6, 10, 10, 4, 6, 4, 10};

// The light mask is a 149 by 149 byte square centred on the actor (74 + 1 + 74 = 149), hence 22201
// bytes.
const uint32 kLightMaskChunk = 17;
const int kLightSide = 149;
const int kLightReach = 74; ///< the square spans x - 74 .. x + 74
const uint32 kLightMaskMinBytes = 22201;
const uint32 kFirstAnimationChunk = 25;
const uint32 kFrameRecordChunk = 31;
// Light steps count passes through the presentation remap table; setupMaze darkens the base
// picture with three such passes.
const uint8 kFullDarkness = 4;
const int kPictureWidth = 1024;
const int kPictureHeight = 480;

/** The maze's walking steps: every facing walks with the same 12 widths. */
struct MazeStepTable {
	uint8 bytes[kActorPathStepDeltaTableSize];
	MazeStepTable() {
		for (uint32 i = 0; i < kActorPathStepDeltaTableSize; i++)
			bytes[i] = kDemoMazeStepDeltas[i % 12];
	}
};
const MazeStepTable kMazeSteps;

/** Region 1 lies behind the actor in the given floor region at (x, y); -1 when the region has no rule. */
int mazeRegionBehind(uint8 region, int x, int y) {
	switch (region) {
	case 1:
		return 1;
	case 2:
		return y > 89;
	case 3:
		return y > 88;
	case 4:
		return x > 217;
	case 5:
		return x < 625;
	case 6:
		return y < 391;
	case 7:
		return y < 392;
	default:
		return -1;
	}
}

} // namespace

// Reads whole records only, up to the bank's descriptor count; a null pointer or a trailing
// partial record adds nothing.
uint32 readMazeActorFrameRecords(const byte *data, uint32 size, ActorSpriteBank &bank) {
	const uint32 count = MIN<uint32>(bank.descriptors.size(), data ? size / kActorSpriteRecordBytes : 0);
	for (uint32 i = 0; i < count; i++)
		bank.descriptors[i] = readActiveActorSpriteDescriptor(data + i * kActorSpriteRecordBytes);
	return count;
}

// Mask value 208 gives full darkness, and other values above 3 give 0, which drawMazeLight treats
// as leaving the pixel as it is. Values 0 to 3 are used as they stand only when the scenery is
// behind the actor: mask 2 gives 2 steps if behind, 4 otherwise.
uint8 mazeLightSteps(uint8 maskValue, bool sceneryBehindActor) {
	if (maskValue == 208)
		return kFullDarkness;
	if (maskValue > 3)
		return 0;
	if (!sceneryBehindActor)
		return kFullDarkness;
	return maskValue;
}

// The maze widths apply only in segment 2060, and only after setupMaze managed to keep the lit
// picture.
const uint8 *DemoMontageScene::actorPathStepDeltaTable() const {
	return _segment == 2060 && !_litPicture.empty() ? kMazeSteps.bytes : PlayableScene::actorPathStepDeltaTable();
}

// Keeps a lit copy of the patched picture and then darkens the framebuffer in place. When the
// framebuffer or the remap table is unusable, it returns before the copy. _litPicture then stays
// empty, so the maze step table and both light drawers stay off.
void DemoMontageScene::setupMaze() {
	for (uint32 chunk : kDemoMazePatchChunks)
		patch(chunk);

	const uint32 bytes = framebufferByteCount();
	byte *base = framebufferPixels(_surfaces.baseFramebuffer);
	const Common::Array<byte> &remap = _surfaces.presentationRemapTable;
	if (!base || (uint64)_surfaces.baseFramebuffer.h * _surfaces.baseFramebuffer.pitch < bytes || remap.size() < 256)
		return;
	_litPicture.resize(bytes);
	memcpy(_litPicture.data(), base, bytes);
	for (uint32 i = 0; i < bytes; i++)
		base[i] = remap[remap[remap[base[i]]]];

	Common::Array<uint8> &steps = _pathController.stepDeltas();
	for (uint32 i = 0; i < steps.size(); i++)
		steps[i] = kDemoMazeStepDeltas[i % 12];

	ActorSpriteBank &bank = _actorBanks.body;
	for (uint32 k = 0; k < ActorSpriteBank::kAnimationCount; k++) {
		const uint32 start = k * ActorSpriteBank::kAnimationBlockSize;
		// Stops at the first block that would run past the pixel array. A block whose chunk is
		// shorter keeps zeros after its data.
		if ((uint64)start + ActorSpriteBank::kAnimationBlockSize > bank.pixels.size())
			break;
		memset(&bank.pixels[start], 0, ActorSpriteBank::kAnimationBlockSize);
		const uint32 chunk = kFirstAnimationChunk + k;
		const uint32 size = MIN<uint32>(_resources.slotSizes[chunk], ActorSpriteBank::kAnimationBlockSize);
		if (size)
			memcpy(&bank.pixels[start], &_resources.arena[_resources.slotOffsets[chunk]], size);
	}
	const uint32 recordBytes = _resources.slotSizes[kFrameRecordChunk];
	if (recordBytes)
		readMazeActorFrameRecords(&_resources.arena[_resources.slotOffsets[kFrameRecordChunk]], recordBytes, bank);
}

// Resets the working thresholds from the base ones, then overrides threshold 1. A value of 0 makes
// any y above 0 pass drawMazeLight's behind test, while 65535 never does. Regions without a rule
// keep the base value.
void DemoMontageScene::switchMazeDepthRegion(int x, int y, uint8 region) {
	Common::Array<uint16> &working = _surfaces.workingDepthThresholds;
	const Common::Array<uint16> &base = _surfaces.baseDepthThresholds;
	if (working.size() < 2)
		return;
	std::copy(base.begin(), base.begin() + MIN<uint32>(base.size(), working.size()), working.begin());
	const int behind = mazeRegionBehind(region, x, y);
	if (behind >= 0)
		working[1] = behind ? 0 : 65535;
}

void DemoMontageScene::drawMazeLitSquare(int x, int y) {
	if (_litPicture.empty())
		return;
	// Clips the 149-pixel square to the 1024 by 480 picture; for example, x 10 gives columns 0 to
	// 84.
	const int left = MAX(x - kLightReach, 0), right = MIN(x + kLightReach + 1, kPictureWidth);
	const int top = MAX(y - kLightReach, 0), bottom = MIN(y + kLightReach + 1, kPictureHeight);
	if (left >= right || top >= bottom)
		return;
	byte *composite = framebufferPixels(_surfaces.sceneFramebuffer);
	for (int row = top; row < bottom; row++) {
		const uint32 at = (uint32)row * kPictureWidth + (uint32)left;
		memcpy(composite + at, &_litPicture[at], (size_t)(right - left));
	}
}

void DemoMontageScene::drawMazeLight(int x, int y) {
	if (_litPicture.empty() || _resources.slotSizes[kLightMaskChunk] < kLightMaskMinBytes)
		return;
	const byte *mask = &_resources.arena[_resources.slotOffsets[kLightMaskChunk]];
	const Common::Array<byte> &remap = _surfaces.presentationRemapTable;
	const Common::Array<byte> &depthRegions = _surfaces.depthLayerTable;
	const Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	const Graphics::Surface &saved = _surfaces.savedFramebuffer.rawSurface();
	byte *composite = framebufferPixels(_surfaces.sceneFramebuffer);
	if (remap.size() < 256 || saved.w < kPictureWidth || saved.h < kPictureHeight)
		return;

	const int left = x - kLightReach, top = y - kLightReach;
	for (int r = MAX(top, 0); r < MIN(top + kLightSide, kPictureHeight); r++) {
		// The mask row and column are taken from the unclipped corner, so clipping at an edge does
		// not shift the mask.
		const byte *maskRow = mask + (uint32)(r - top) * kLightSide;
		const byte *savedRow = (const byte *)saved.getBasePtr(0, r);
		for (int c = MAX(left, 0); c < MIN(left + kLightSide, kPictureWidth); c++) {
			const byte colour = savedRow[c];
			// A colour beyond the depth table maps to an index that no threshold has, so the pixel
			// counts as not behind.
			const uint32 region = colour < depthRegions.size() ? depthRegions[colour] : thresholds.size();
			const bool behind = region < thresholds.size() && thresholds[region] < y;
			const uint8 steps = mazeLightSteps(maskRow[c - left], behind);
			if (!steps)
				continue;
			const uint32 at = (uint32)r * kPictureWidth + (uint32)c;
			byte p = _litPicture[at];
			for (uint8 i = 0; i < steps; i++)
				p = remap[p];
			composite[at] = p;
		}
	}
}

} // namespace Velmora
