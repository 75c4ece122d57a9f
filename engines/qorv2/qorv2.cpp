/*
 * Holds the engine's core: construction, teardown, scene changes, palette darkening, hotspot
 * picking and depth updates from background animations. The constructor registers the engine with
 * the ScriptExecutor singleton, through which the name lookups and scripts find it. changeScene
 * works through a fixed order of steps. It loads the scene's graphics, resets view and dialogue
 * state and replaces the characters. It then records the scene numbers in the Scenes singleton and
 * installs the script and strings. These come from Amiga buffers, from the resource stream or as
 * empty streams. Last, it resets remaps and may autosave and run the entry passes. Much shared
 * state lives in the Scenes and ScriptExecutor singletons, not in the engine.
 */
#include "qorv2.h"

#include "common/archive.h"
#include "common/endian.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <cstring>

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"
#include "character.h"
#include "debug_channels.h"
#include "sound/music.h"
#include "view/view1.h"

namespace Qorv2 {

namespace {

/** A memory stream over its own copy of `bytes`. */
Common::MemoryReadStream *ownedStream(const Common::Array<byte> &bytes) {
	// At least one byte is allocated, so an empty array still gives the stream a buffer it owns
	// and frees (DisposeAfterUse::YES). The caller owns the returned stream.
	byte *copy = (byte *)malloc(bytes.size() ? bytes.size() : 1);
	if (!copy)
		error("Common::Array: failure to allocate %u bytes", (uint)bytes.size());
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	return new Common::MemoryReadStream(copy, bytes.size(), Common::DisposeAfterUse::YES);
}

} // namespace

Qorv2Engine::Qorv2Engine(OSystem *syst, const ADGameDescription *desc) : Engine(syst), _gameDescription(desc) {
	// 32 entries, where 0xFFFF means the hotspot keeps its own number. changeScene resets every
	// entry.
	_hotspotRemap.resize(32, 0xFFFF);
	clearDeltaAnim();
	// From here on, ScriptExecutor::instance().engine() returns this engine.
	Script::ScriptExecutor::instance().setEngine(this);
}

Qorv2Engine::~Qorv2Engine() {
	if (_amigaArchive) {
		// The archive is unregistered from SearchMan by name before it is deleted.
		SearchMan.remove("qorv2amiga");
		delete _amigaArchive;
		_amigaArchive = nullptr;
	}
	delete _resourceStream;
	setGameView(nullptr);
	stopSample();
	stopSpeech();
	delete _music;
	_music = nullptr;
	destroyWorld();
}

bool Qorv2Engine::isAmiga() const {
	return _gameDescription && _gameDescription->platform == Common::kPlatformAmiga;
}

bool Qorv2Engine::isDemo() const {
	return _gameDescription && (_gameDescription->flags & kGameFlagDemo);
}

// create() hands out zero-filled pixels, so the new surfaces start black.
void Qorv2Engine::createSceneSurfaces(int width, int height) {
	// All five scene surfaces share one size.
	_sceneBackground.create((uint16)width, (uint16)height);
	_depthMap.create((uint16)width, (uint16)height);
	_pathfinding.createMap(width, height);
	_shadingMap.create((uint16)width, (uint16)height);
	_areaMask.create((uint16)width, (uint16)height);
}

void Qorv2Engine::changeScene(uint32 scene, bool runEntryPasses) {
	Scenes &scenes = Scenes::instance();
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	_backgroundAnimations.clear();
	_backgroundAnimationBlobs.clear();
	_pathfinding.clearAreaOverrides();
	if (isAmiga()) {
		_amigaSceneScript.clear();
		_amigaSceneStrings.clear();
	}
	// Graphics load only for Amiga data or when a resource stream is open, and a failed load is
	// fatal.
	if ((isAmiga() || _resourceStream) && !loadSceneGraphics(scene))
		error("changeScene(): Failed to load scene graphics for scene %u", scene);
	_panelPage = 1;
	_saveLoadMode = 0;
	_bottomHudVisible = true;

	View1 *view = findGameView();
	// A non-Amiga engine with no view returns here, before the scene numbers or script change.
	// Amiga data continues without a view.
	if (!view && !isAmiga())
		return;
	if (view) {
		view->_sceneBackground.copyFrom(_sceneBackground);
		if (!isAmiga()) {
			view->handleTextBoxInput();
			view->_speechBoxVisible = view->_dialogueChoiceActive = false;
			executor._dialogueChoices.clear();
			executor._dialogueChoiceIds.clear();
			view->_panelState = 0;
			view->_releaseGuard = false;
			view->_inventorySelection = nullptr;
			view->clearOverlayTextEntries();
			executor._itemTaken = executor._itemGiven = false;
		}
		// The characters take the new scene number directly, because currentScene changes only
		// below.
		enterSceneCharacters(view, scene);
		if (runEntryPasses)
			view->instantSceneCut();
	}

	scenes.previousScene = scenes.currentScene;
	scenes.currentScene = scene;
	executor.releaseObjectStream();
	if (isAmiga()) {
		// The buffers are copied and then cleared, so leftovers never carry into the next scene.
		Common::Array<byte> script = _amigaSceneScript;
		Common::Array<byte> strings = _amigaSceneStrings;
		_amigaSceneScript.clear();
		_amigaSceneStrings.clear();
		if (script.empty() && _resourceStream) {
			// When graphics loading produced no script, the whole resource stream is read and the
			// script is extracted from it. Strings are extracted the same way only if they are
			// missing.
			Common::Array<byte> table((uint32)_resourceStream->size(), 0);
			_resourceStream->seek(0);
			_resourceStream->read(table.data(), table.size());
			extractAmigaScript(table.data(), table.size(), script);
			if (strings.empty())
				extractAmigaStringBlock(table.data(), table.size(), strings);
		}
		scenes.setSceneScript(ownedStream(script));
		scenes.setSceneStrings(ownedStream(strings));
		scenes.specialAnimOffsets.clear();
	} else if (!_resourceStream) {
		// Without a resource stream, the script and strings become empty streams rather than being
		// left unset.
		scenes.setSceneScript(ownedStream(Common::Array<byte>()));
		scenes.setSceneStrings(ownedStream(Common::Array<byte>()));
		scenes.specialAnimOffsets.clear();
	} else {
		scenes.setSceneScript(Scenes::readSceneScript((uint16)scene, _resourceStream, _directoryOffset, _dataGeneration));
		scenes.setSceneStrings(Scenes::readSceneStrings((uint16)scene, _resourceStream, _directoryOffset));
		scenes.specialAnimOffsets = Scenes::readSpecialAnimsOffsets((uint16)scene, _resourceStream, _directoryOffset);
	}
	executor.setScript(scenes.sceneScript);
	_pathfinding.clearWalkOverrides();
	for (uint16 &entry : _hotspotRemap)
		entry = 0xFFFF;
	// The autosave follows the switch, so it records the new scene.
	if (!isAmiga())
		saveAutosaveIfEnabled();
	// Entry passes run only on request, and for Amiga data only when a view exists.
	if (runEntryPasses && (view || !isAmiga()))
		executor.runSceneEntryScriptPasses();
}

// Before deleting the outgoing characters, saves their walk state into their objects. It then
// builds new characters, putting the main actor first when it belongs to the scene. Each other
// owned object follows if it has a record offset and, outside Amiga data, if its data loads. Each
// new character restores its walk state, resets its path and saves again, so the stored state
// reflects the reset path.
void Qorv2Engine::enterSceneCharacters(View1 *view, uint32 scene) {
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	for (Character *c : view->_characters) {
		if (c->_object)
			executor.saveWalkRuntime(c, c->_object);
		delete c;
	}
	view->_characters.clear();
	view->_speaker = nullptr;
	const auto enter = [&](GameObject *object) {
		Character *c = new Character();
		c->_object = object;
		c->_verticalTarget = object->yOffset;
		view->_characters.push_back(c);
		executor.restoreWalkRuntime(c, object);
		resetCharacterWalkPath(c);
		executor.saveWalkRuntime(c, object);
	};
	const uint16 actorIndex = (uint16)Scenes::instance().mainActor;
	GameObject *actor = GameObjects::getObjectByIndex(actorIndex);
	if (actor && actor->owner == scene) {
		// For generation-2 data, the actor's data is reloaded, and the actor enters even if that
		// load fails.
		if (_dataGeneration == 2 && !isAmiga())
			loadObjectData(actor);
		enter(actor);
	}
	for (GameObject *object : GameObjects::instance().objects) {
		if (!object || object->owner != scene || object->index == actorIndex || !object->recordOffset)
			continue;
		if (isAmiga() || loadObjectData(object))
			enter(object);
	}
	// Objects that failed to load leave their script error behind; it is no error of a script.
	executor.clearScriptError();
	view->rebuildCharacterLookupTable();
}

void Qorv2Engine::applyPaletteDarkening() {
	uint percent = 100;
	// Mode 1 keeps full brightness. Otherwise the brightness is 100 minus the darkness, and 0 when
	// the darkness exceeds 100.
	if (_darknessMode != 1)
		percent = _darknessPercent > 100 ? 0 : 100 - _darknessPercent;
	_workingPalette.resize(256);
	for (uint i = 0; i < 256; i++) {
		byte rgb[3];
		_scenePalette.get(i, rgb[0], rgb[1], rgb[2]);
		for (byte &c : rgb) {
			// For example, with darkness 40 a component of 63 becomes 63*60/100 = 37. For Amiga
			// data that becomes 37*255/63 = 149, and otherwise it is expanded from 6 bits to 8.
			const uint v = c * percent / 100;
			c = isAmiga() ? (byte)(v * 255 / 63) : expandComponent6To8((byte)v);
		}
		_workingPalette.set(i, rgb[0], rgb[1], rgb[2]);
	}
}

void Qorv2Engine::updateBackgroundAnimationPalette() {
	if (_darknessMode != 2)
		return;
	// In mode 2 the darkness falls by one per call down to 60, and then stays there.
	if (_darknessPercent > 60)
		_darknessPercent--;
	applyPaletteDarkening();
	if (View1 *view = findGameView())
		view->setViewPaletteSafely(_workingPalette);
}

uint16 Qorv2Engine::getHotspotAtPoint(const Common::Point &point) const {
	// Points off the screen or outside the area mask hit nothing (0).
	if (point.x < 0 || point.y < 0 || point.x >= screenWidth() || point.y >= screenHeight())
		return 0;
	if (point.x >= _areaMask.w || point.y >= _areaMask.h)
		return 0;
	const byte pixel = *(const byte *)_areaMask.getBasePtr(point.x, point.y);
	// Only the low byte of each hotspot colour is compared, and the first match wins.
	for (uint i = 1; i <= _sceneHotspotCount && i <= _sceneHotspotColours.size(); i++) {
		if ((_sceneHotspotColours[i - 1] & 0xFF) != pixel)
			continue;
		const uint16 remap = i - 1 < _hotspotRemap.size() ? _hotspotRemap[i - 1] : 0xFFFF;
		// For example, a match on colour 3 gives 0x803, or 0x807 when remap entry 2 is 7.
		// lookupInteractionDisplayName subtracts 0x800 again.
		return (uint16)(0x800 + (remap == 0xFFFF ? i : remap));
	}
	return 0;
}

void Qorv2Engine::clearDeltaAnim() {
	// Generation-2 data is 640x400, and everything else is 320x200.
	const int width = _dataGeneration == 2 ? 640 : 320;
	const int height = _dataGeneration == 2 ? 400 : 200;
	_deltaState.loaded = false;
	_deltaState.playing = false;
	_deltaState.numFrames = 0;
	_deltaState.firstFrame = 0;
	_deltaState.lastFrame = 0;
	_deltaState.installPalette = false;
	_deltaState.currentFrame = 0;
	_deltaState.counter = 0;
	_deltaState.interval = 1;
	// The rectangle's corners are inclusive, so its right and bottom edges are width - 1 and
	// height - 1.
	_deltaState.frameRange = Common::Rect(0, 0, width - 1, height - 1);
	_deltaState.palette = Graphics::Palette(256);
	_deltaState.frameList.clear();
	_deltaState.sfxEvents.clear();
}

void Qorv2Engine::updateBackgroundAnimationDepthMap(uint index) {
	// For generation-1 data only, pastes the current frame's opaque pixels into the depth map.
	// Frames numbered above 1 take walk-map values of at most 199. Other frames put back the base
	// depth map.
	if (_dataGeneration != 1 || index >= _backgroundAnimationBlobs.size() || _baseDepthMap.empty())
		return;
	const BackgroundAnimationBlob &anim = _backgroundAnimationBlobs[index];
	Common::Array<byte> blob = anim.shownBlob();
	if (blob.empty())
		return;
	const uint offset = BackgroundAnimationBlob::advanceAnimFrame(blob, false, 0);
	// An offset of 0 means there is no frame, and the 10-byte frame header must fit in the blob.
	if (offset == 0 || offset + 10 > blob.size())
		return;
	// Header layout: anchor x at byte 0, anchor y at byte 2, width at byte 6 and height at byte 8,
	// followed by width*height pixel bytes.
	const uint16 anchorX = READ_LE_UINT16(blob.data() + offset);
	const uint16 anchorY = READ_LE_UINT16(blob.data() + offset + 2);
	const uint16 width = READ_LE_UINT16(blob.data() + offset + 6);
	const uint16 height = READ_LE_UINT16(blob.data() + offset + 8);
	// The product is taken in uint32, so a frame up to 65535x65535 is checked against the blob's
	// size without overflow.
	if (!width || !height || offset + 10 + (uint32)width * height > blob.size())
		return;
	const uint16 frame = BackgroundAnimationBlob::getCurrentPixelFrameNumber(blob);
	const int left = (int16)anim.x + (int16)anchorX + 1;
	const int top = (int16)anim.y + (int16)anchorY;
	const byte *pixels = blob.data() + offset + 10;
	const Graphics::ManagedSurface &walk = _pathfinding._walkMap;
	for (int fy = 0; fy < height; fy++) {
		const int y = top + fy;
		if (y < 0 || y >= _depthMap.h)
			continue;
		for (int fx = 0; fx < width; fx++) {
			const int x = left + fx;
			// Only non-zero pixels inside the depth map change depth.
			if (!pixels[fy * width + fx] || x < 0 || x >= _depthMap.w)
				continue;
			byte *depth = (byte *)_depthMap.getBasePtr(x, y);
			if (frame > 1) {
				if (x < walk.w && y < walk.h) {
					const byte value = *(const byte *)walk.getBasePtr(x, y);
					if (value <= 199)
						*depth = value;
				}
			} else if (x < _baseDepthMap.w && y < _baseDepthMap.h) {
				*depth = *(const byte *)_baseDepthMap.getBasePtr(x, y);
			}
		}
	}
}

} // namespace Qorv2
