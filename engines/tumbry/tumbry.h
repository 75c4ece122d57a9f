/*
 * Declares the single engine class through which all Tumbry code shares state. It has member
 * functions grouped by subsystem and public data members that the subsystems read and write
 * directly, with in-class initialisers as their defaults. The constructor zeroes the fixed tables
 * these initialisers don't cover and applies per-game overrides. Several machine queries return
 * fixed answers rather than measuring anything. Subsystems pass work through request fields, such
 * as _sceneExitRequest and _frameRequestBits, which are set during a frame and consumed by the
 * scene loop at its end.
 */
#ifndef TUMBRY_TUMBRY_H
#define TUMBRY_TUMBRY_H

#include "audio/mixer.h"
#include "common/array.h"
#include "common/error.h"
#include "common/keyboard.h"
#include "common/path.h"
#include "common/random.h"
#include "common/str.h"
#include "engine/engine.h"

#include "detection.h"
#include "render/dirty_rects.h"

namespace Common {
class File;
class SeekableReadStream;
} // namespace Common

namespace Graphics {
class Screen;
} // namespace Graphics

namespace Audio {
class QueuingAudioStream;
} // namespace Audio

namespace Tumbry {

class MidiPlyrDriver;

/**
 * One game of the family: the emulated DOS machine (near and far memory,
 * XMS blocks, PC timer, keyboard toy, music driver), the actor tree with its
 * script interpreter, sprites, animations, palettes, the dirty-rectangle
 * renderer and the digital sound, and the scene loop that plays them.
 */
class TumbryEngine : public Engine {
public:
	// ---- records ---------------------------------------------------------------

	struct Actor {
		uint32 pc;
		uint32 returnPc;
		uint32 startPc;
		int32 x;
		int32 y;
		uint32 frame;
		int32 moveDx;
		int32 moveDy;
		uint32 keyHandlerPc;
		uint16 localEntry2;
		uint16 localEntry3;
		uint16 handle;
		uint8 visible;
		// The scene loop ends after a frame in which the root actor's active byte is zero.
		uint8 active;
		// Tree links are 16-bit ids rather than pointers, because actors can move within _actors
		// when slots are freed and created.
		uint16 parent;
		uint16 frontLast;
		uint16 frontFirst;
		uint16 backFirst;
		uint16 next;
		uint16 prev;
		uint16 moveTicks;
		uint8 moveWait;
		uint16 arrivalKey;
		uint16 watchKey;
		uint8 watchFlags;
		uint16 waitTicks;
		uint16 waitOvershoot;
		uint8 treeVisible;
		TumbryRect lastRect;
		uint8 drawFlag;
		uint32 drawValue;
		uint8 mouseOver;
	};

	// Laid out like an XMS move block (length, then handle and offset for each side), with host
	// buffer pointers added beside the handles.
	struct XmsMove {
		uint32 length;
		uint16 srcHandle;
		uint32 srcOffset;
		uint16 dstHandle;
		uint32 dstOffset;
		const byte *srcBuffer;
		byte *dstBuffer;
	};

	struct XmsBlock {
		// Host storage behind one emulated XMS block; there are at most kXmsSlots (12) of them.
		byte *data;
		uint32 size;
	};

	struct ObjFile;

	struct SpriteObjectHeader {
		uint32 dataOffset;
		uint32 dataLength;
		uint16 width;
		uint16 height;
		int16 originX;
		int16 originY;
		uint8 flags;
		uint16 convertedLength;
	};

	// hostData holds the host-side copy of the resource and is meaningful only while hostValid is
	// set; spriteInvalidateHostCache drops it.
	struct SpriteResource {
		int16 id;
		SpriteObjectHeader header;
		Common::Array<byte> hostData;
		bool hostValid;
	};

	struct SpriteCacheEntry {
		uint32 poolOffset;
		int16 blockBytes;
	};

	struct VocQueueEntry {
		uint16 vocEntry;
		uint16 keyBitCount;
		uint16 state;
		uint16 keyBits[12];
		uint8 exclusiveMarkers;
	};

	struct SoundCue {
		uint16 code;
		uint32 samplePos;
		int32 time;
	};

	struct MidiQueueEntry {
		uint16 key;
		int32 dueTime;
	};

	// Holds up to 32 keys with due times. now is the queue's own clock, which gameMainLoop
	// advances by one per frame for the track queue before calling midiFireDue. The constructor
	// starts nextIndex at 999.
	struct MidiQueue {
		MidiQueueEntry entries[32];
		uint16 count;
		int32 now;
		uint16 nextIndex;
		int32 nextTime;
	};

	struct MusicPlaylistEntry {
		uint16 songNumber;
		uint16 doneKey;
		uint8 flag;
		uint16 markerCount;
		uint16 markerKeys[10];
	};

	struct MusicChannel {
		MusicPlaylistEntry playlist[5];
		uint16 entryCount;
		// Volume, rate and pitch each carry current, target, remaining and base, the form
		// midiApproachTarget takes (current, target, remaining by reference, step).
		int16 volumeCurrent, volumeTarget, volumeRemaining, volumeBase;
		int16 rateCurrent, rateTarget, rateRemaining, rateBase;
		int16 pitchCurrent, pitchTarget, pitchRemaining, pitchBase;
		uint16 songSize;
	};

	struct DrawCommand {
		int16 drawLeft;
		int16 drawTop;
		uint32 resource;
		uint8 kind;
		uint16 actorId;
	};

	struct SoundSnapshot {
		uint32 samplesProduced;
		uint32 fillStart;
		uint32 repeatStart;
		uint32 blockRemaining;
		uint16 silenceRemaining;
		uint16 repeatCount;
		bool finished;
	};

	struct AnimSoundChunk {
		uint32 sourceOffset;
		uint32 storageOffset;
		uint16 size;
	};

	// Fixed capacities. The input queue is a ring of 20 entries, there are 200 PC cells and 12 XMS
	// slots, and object-file tiles are limited to 65536.
	static const uint kActorCount = 121;
	static const uint kPcCellCount = 200;
	static const uint kInputQueueSize = 20;
	static const uint kXmsSlots = 12;
	static const uint32 kObjTileLimit = 65536;

	TumbryEngine(OSystem *system, const TumbryGameDescription *gameDesc);
	~TumbryEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;

	// ---- engine object and scene loop ------------------------------------------
	Common::Error gameInit();
	uint16 sceneRun(uint16 languageId, bool languageMenuEnabled, bool isIntro);
	void gameMainLoop(uint16 languageId);
	void configRunPendingCommand();
	void shutdownSequence();

	// ---- events, mouse and frame tick ------------------------------------------
	void processEvents();
	void handleEvent(const Common::Event &event);
	void mouseSetActor(Actor *actor);
	void mouseUpdateCursor();
	void sceneTickEvent();
	void midiPollChannels(uint16 ticks);
	bool vocQueuePush(uint16 vocEntry, uint16 countAndFlags, uint32 keyBitsAddress);
	void vocQueuePlayAll();
	VocQueueEntry &vocQueueSlot(uint16 index);

	// ---- meta engine side ------------------------------------------------------
	void showPeripheralWarning();

	// ---- DOS memory and XMS ----------------------------------------------------
	int32 memAllocTrack(uint16 sizeKB);
	// Far variants forward to the near ones, so both draw on the same tracked pool.
	int32 memAllocTrackFar(uint16 sizeKB) { return memAllocTrack(sizeKB); }
	int32 memFreeTrack(uint16 handle);
	int32 memFreeTrackFar(uint16 handle) { return memFreeTrack(handle); }
	int32 xmsTransfer(XmsMove &move);
	void xmsReset();
	uint32 memGetFreeKB() const;
	uint32 memGetFreeKBThunk() const { return memGetFreeKB(); }
	// Always reports 4000 KB of extended memory.
	uint32 sysGetExtMemKB() const { return 4000; }
	// Succeeds with 4000 for requests up to 4096000 bytes (4000 × 1024) and returns 0 above that.
	uint32 memCompactAndCheck(uint32 bytes) const { return bytes <= 4096000 ? 4000 : 0; }
	bool memIsReady() const { return true; }
	uint32 memGetXmsLimitFar() const { return 512000; }

	// ---- emulated PC timer -----------------------------------------------------
	void timerInit();
	void timerShutdown();
	uint16 timerTick();

	// ---- configuration, languages and data paths -------------------------------
	void gameConfigInit();
	void findLanguageDirectories();
	bool iniReadGameConfig();
	bool iniSelectGameDataPath(uint16 selector);
	void iniWriteLanguageSelection(uint16 language);
	uint16 languageSetDataSubdirectory(const Common::String &name);
	Common::File *pathFOpen(const Common::Path &path, bool inDataDirectory);
	bool readAssetFile(const Common::Path &path, Common::Array<byte> &out);

	// ---- scene assets ----------------------------------------------------------
	bool assetsLoad(uint32 reservedBytes, uint8 *scratch, uint32 scratchSize);
	void assetsUnload(uint8 ignored);
	bool sceneFrameInitTables(uint16 handleCount, uint16 actorCount, uint16 keyBitCount, uint16 variableCount,
	                          uint32 &nearMemorySize);
	void midiFileReadEntries(uint8 *out, uint32 outSize);

	// ---- keyboard toy, input queue and key bits ---------------------------------
	void inputQueuePushChar(uint16 c);
	void inputQueuePushKey(uint16 scanCode);
	// Empty exactly when head equals tail. inputQueueReset clears only _inputQueueMark and leaves
	// queued keys in place.
	bool inputQueueHasItems() const { return _inputQueueHead != _inputQueueTail; }
	void inputQueueReset() { _inputQueueMark = 0; }
	uint16 lptReadKeyOrNext();
	void lptKeyToFlags(uint16 key);
	bool hostKeyboardLoadDatMap();
	bool hostKeyboardParseDatMap(Common::SeekableReadStream &stream);
	static uint16 hostKeyboardVirtualKey(Common::KeyCode key);
	void hostKeyboardSetKeyState(uint16 virtualKey, bool down);
	void setKeyboardContact(uint16 contact, bool down, bool fromKeymap);
	uint16 inputDetectDevice(uint32 toyMask, uint32 keyboardMask);
	void lptKeyboardInit();
	void lptKeyboardShutdown();
	uint32 lptKeyboardScan();
	void lptKeyboardDispatchEvents(uint32 mask);
	void lptKeyboardScanAndProcess();
	bool keyBitAllocate(uint16 count);
	void keyBitFree();
	bool keyBitTest(uint16 bit) const;
	void keyBitSet(uint16 bit);
	void keyBitClear(uint16 bit);
	void keyBitCopyRange(uint16 firstBit, uint16 bitCount, uint32 value);

	// ---- actor tree --------------------------------------------------------------
	Actor *actorGetPtr(uint16 id);
	Actor *actorResolve(uint16 handle, uint16 selfId);
	uint8 actorInit(uint16 handle, uint16 parentHandle, uint8 visible, uint8 active, uint32 pc, int16 x, int16 y,
	                int16 frame, uint8 front);
	void actorFreeSlot(uint16 handle);
	void actorInsertChild(uint16 id, uint16 parentId);
	void actorInsertSibling(uint16 id, uint16 parentId);
	void actorUnlink(uint16 id);
	void actorSetPc(Actor &actor, uint32 pc);
	uint32 actorPopPc(Actor &actor);
	void actorFreePcChain(Actor &actor);
	void actorFreeTreePc(uint16 id);
	void actorClearDirtyTree(uint16 id);
	void actorSetAllVisible();
	void actorClearFirstAnimFrameSelector();
	void actorSetFrame(int16 v);
	uint16 actorGetFrame() const;
	void actorSetPos(uint16 mode, int16 v);
	uint8 actorRunScript(uint16 id, bool &blocked);
	uint8 actorTickTree(uint16 id);
	void pcCellsSync();
	uint16 actorIdOf(const Actor &actor) const;

	// ---- script code, operands, variables ---------------------------------------
	uint8 scriptReadByte(uint32 pc);
	uint16 scriptReadWord(uint32 pc);
	uint32 scriptReadDword(uint32 pc);
	uint16 scriptReadStringIndex(uint32 pc);
	uint32 scriptReadArgs(uint32 pc, uint16 selfId, const char *format, ...);
	uint16 scriptVariableGet(uint16 i) const;
	void scriptVariableAddTo(uint16 i, int16 d);
	void scriptVariableCopy(uint16 dst, uint16 src);
	void scriptVariableSet(uint16 i, uint16 v);
	uint8 scriptStep(Actor &actor, uint32 &pc);
	uint8 scriptDispatch(Actor &actor, uint8 opcode, uint32 &pc);
	uint8 scriptDispatchMedia(Actor &actor, uint8 opcode, uint32 &pc, bool &handled);
	uint16 scriptEvalExpr(uint32 &pc, uint16 selfId);
	int16 randomScale(int16 v);
	/** Counts `units` of work of the running script against its budget for the frame. */
	void scriptChargeWork(uint32 units) { _scriptWork += units; }
	/** The whole-pixel position of the actor whose handle is in `y` (the reference forms of the position opcodes). */
	void referencePosition(uint8 opcode, uint16 self, int16 &x, int16 &y);
	// Indexes past the table return 0 instead of failing.
	uint16 stringTableGet(uint16 i) const { return i < _stringTable.size() ? _stringTable[i] : 0; }

	// ---- scenes and runtime-state packing ----------------------------------------
	uint16 sceneGetHandle(uint16 handle) const;
	uint16 sceneGetActiveCount() const { return _activeVariableCount; }
	void sceneBlockPackRuntimeState();
	void environmentPackToXms(uint8 *source, uint16 slot);
	void sceneBlockUnpackRuntimeState();
	void sceneStartWithMusic(uint16 slot);
	bool sceneOpen(uint32 musicOffset);
	void sceneShutdown();
	void sceneEntryInit(uint16 count);
	void sceneEntryStop();
	bool sceneEntryLoad(uint16 entry, uint16 slot);
	void midiPlaySongAtFrame(uint16 driverSlot, uint16 songSlot);
	void midiStopSong(uint16 driverSlot);
	void sceneEntrySetVolume(uint16 driverSlot, uint16 volume);
	uint8 *spriteLoadFromFile(uint16 entry, uint16 channel);
	uint32 actorRecordSize() const;
	bool readMusicEntry(uint16 entry, uint16 &length, uint32 &offset);

	// ---- video and dirty rectangles ------------------------------------------------
	void videoInit();
	void videoShutdown(uint8 flag);
	// For example, 320 × 200 gives 64000 bytes and 640 × 480 gives 307200.
	uint32 framebufferBytes() const { return (uint32)_screenWidth * (uint32)_screenHeight; }
	void framebufClear(uint8 *buffer, uint16 color);
	// Thin forwards to _dirty, which was configured in the constructor with the screen size,
	// version, mode and merge slack.
	void renderAddDirtyRect(TumbryRect r) { _dirty.add(r); }
	void renderAddDirtyRectMerged(TumbryRect r) { _dirty.addMerged(r); }
	void renderAddFullFrameDirtyRect() { _dirty.addFullFrame(); }
	void renderInvalidateFullFrame() { _dirty.invalidateFullFrame(); }
	void renderRequestFullFrameInvalidation() { _dirty.requestFullFrameInvalidation(); }
	void renderFlushCachedDirtyRects();
	void backgroundRestoreDirtyRects();
	void backgroundTransitionFrames(uint16 sprite, uint16 previous);
	void videoPresentFrame();
	DirtyRectList &dirtyRects() { return _dirty; }
	// Null until the buffer has been allocated.
	byte *frontBuffer() { return _frontBuffer.empty() ? nullptr : _frontBuffer.data(); }

	// ---- object file ---------------------------------------------------------------
	ObjFile *objFileOpen(const Common::Path &path, uint16 tileSize, uint32 cacheBytes);
	/** As objFileOpen() over a stream the file takes ownership of. */
	ObjFile *objFileOpenStream(Common::SeekableReadStream *stream, const Common::Path &path, uint16 tileSize,
	                           uint32 cacheBytes);
	void objFileClose(ObjFile *&file);
	void objFileReadField(uint8 *dst, uint32 offset, uint32 length, ObjFile *file);
	void objFileReadFieldCore(uint8 *dst, uint32 offset, uint32 length, ObjFile *file);
	const uint8 *objFileReadTiled(uint32 offset, uint32 length, ObjFile *file);
	const uint8 *objFileReadTiledCore(uint32 offset, uint32 length, ObjFile *file);
	const uint8 *frameLoaderReadFrameData(uint32 offset, uint32 length, ObjFile *file);
	bool objFileReadRow(uint8 *dst, uint16 row, uint16 count, uint16 rowSize, ObjFile *file);
	void tileLoadAndCache(ObjFile *file, const uint8 *data, uint16 tile);
	void tileListTouch(ObjFile *file, uint16 slot);
	void tileCopyXmsPair(ObjFile *file, uint8 *dst, uint32 xmsOffset, uint32 length);
	uint32 objFileSize(const ObjFile *file) const;

	// ---- sprites -------------------------------------------------------------------
	void spriteCache(int16 id);
	SpriteResource *spriteGetPtr(int16 id);
	SpriteResource *spriteLookup(uint16 id, int16 x, int16 y);
	void frameLoaderLoadFrameHeader(SpriteObjectHeader &out, uint16 id);
	void objHdrReadFromXms(uint8 *dst, uint32 base, uint16 size, uint16 index);
	void spriteInvalidateHostCache(SpriteResource &res);
	void scenePoolEvict();
	void spriteGetConvPtr(int16 id);
	bool scenePoolPlace(int16 id, const SpriteObjectHeader *header, const byte *data, uint32 length, uint32 &offset,
	                    uint32 &blockBytes);

	// ---- actor drawing -------------------------------------------------------------
	bool actorDraw(uint16 actorId, int16 x, int16 y);
	void actorDrawInternal(uint16 actorId, int16 x, int16 y, bool shown);
	void renderFlushDrawCommands();
	uint16 scriptEvalKeyMask(uint32 address, uint16 evaluate, TumbryRect &bounds, TumbryRect *items, int16 x,
	                         int16 y);
	void actorEvalFrameSelection(uint16 actorId, int16 x, int16 y);
	bool actorTestMouseHit(Actor &actor, bool useDrawnFlag);

	// ---- palettes ------------------------------------------------------------------
	void colorDatReadEntry(uint16 n);
	void colorDatClose();
	void paletteLoadWithFade(uint16 n, uint16 steps);
	void paletteFadeStep(uint16 delta);
	void paletteApplyBrightness(uint16 n);
	void vsyncSetPalettePtr(uint8 *palette);
	void paletteVsyncFlip();
	void paletteRealize(const uint8 *palette);

	// ---- picture encodings and drawing -----------------------------------------------
	bool spriteDecompressTile(SpriteResource &res, const uint8 *data, uint32 size);
	void spriteBlitRle(uint8 *dst, const uint8 *src, uint32 size);
	void spriteBlitClipped(int16 id, int16 x, int16 y);
	bool spriteCoversPoint(int16 id, int16 left, int16 top, int16 px, int16 py);
	// True only when the sprite matches the screen size in both dimensions, compared as unsigned
	// 16-bit values.
	bool isFullScreen(const SpriteObjectHeader &header) const {
		return header.width == (uint16)_screenWidth && header.height == (uint16)_screenHeight;
	}

	// ---- animation file --------------------------------------------------------------
	bool animFileOpen();
	/** Reads the index of the animation file held in _animData. */
	bool animFileParse();
	void animFileLoadFrame(uint16 index, uint16 frameKey, uint16 actorHandle);
	void animFileTickCommands();
	bool animFrameIsActive() const { return _animActive; }
	// Ready means both active and held; a held frame without an active animation reports not
	// ready.
	bool animFrameIsReady() const { return _animActive && _animHeld; }
	void animFrameSetReady(bool held);
	void animFrameShutdown(bool releaseFrame);
	void animFileShutdown();
	bool animFrameShouldDraw(uint16 mode);
	void animFrameRecordVocCounter(uint16 slot);
	void animFrameWaitForVocCounter();
	bool animFrameBlitAt(int16 x, int16 y);
	bool animFrameCoversPoint(int16 x, int16 y, int16 px, int16 py);
	void animFrameInvalidateRects(int16 x, int16 y, uint8 mode);
	bool animFrameGetDimensions(uint16 &width, uint16 &height);
	void animFrameInvalidateActorRect();
	uint32 animDecompressRle(const uint8 *src, uint32 srcLen, uint8 *dst, uint32 dstLen);
	uint32 animDecodeDravel(const uint8 *payload, uint32 size);
	void animFilePackState(uint8 *record);
	void animFileUnpackState(const uint8 *record);
	void animFileRebuildStorage(uint32 target);
	void animFileRestoreSoundStorage(uint32 from);
	// Dravel-format records are one byte shorter than the others.
	uint32 animRecordSize() const { return _animDravel ? 103 : 104; }
	uint32 animOffset() const;
	void animEndPlayback();
	/** The actor a handle names, or null; the root is never an animation's actor. */
	Actor *animActor(uint16 handle);
	void setNValue14(uint16 value);
	int16 animFrameDue() const;

	// ---- digital sound -----------------------------------------------------------------
	bool soundInit();
	bool vocQueueInit();
	void soundAllocBuffers(uint16 size);
	bool soundOpenVocFile();
	/** Takes `file` as VOCFILE.DAT (owned from here on) and reads its header; false when it is not one. */
	bool soundAttachVocFile(ObjFile *file);
	const uint8 *soundReadTiledData();
	void soundGetTileParams(uint16 *count, uint16 *entrySize) const;
	uint8 soundOpenEntry(uint16 entry);
	void soundPlayEntry(uint16 entry);
	bool waveOutStartPlayback();
	void soundFillPcmBuffer(uint16 index, uint16 size);
	void soundLoadSourceWindow(uint32 size);
	void soundLoadDataBlock(uint32 position);
	void soundAdvanceTick();
	void soundServiceWaveBuffers();
	void soundPauseOrResume(uint8 pause);
	void soundStopAllAndReset();
	void soundPrepareQueuePlayback();
	void soundStopPlayback();
	void soundShutdown();
	bool soundLoadEntry(uint16 entry);
	void soundPlayFromPtr(const uint8 *list, uint32 available);
	void soundPushCue(uint16 code, uint32 samples);
	void soundCueTick();
	void soundUpdateVocTiming();
	int32 soundCurrentRate();
	uint32 soundNowHundredths() const;
	void setWaveBalancePercent(uint16 v);
	void setWaveLeftPercent(uint16 v);
	void setWaveRightPercent(uint16 v);
	void setMixerVolumePercent(uint16 v);
	void setMediaRangePercent(uint16 v);
	void setMediaMode(uint8 mode);
	void restoreWaveStateAfterSceneStart();
	void soundPackState();
	void soundUnpackState();
	// True only outside hi-res mode and outside engine version 3.
	bool soundStandardConfig() const { return !_hiResMode && _engineVersion != 3; }
	void soundStopForConfig();
	// Coded decoding applies only to entries from the voc file, never to sound taken from the
	// animation file.
	bool soundEntryCoded() const { return _vocCoded && !_soundFromAnimation; }
	static int32 snapRate(int32 rate, uint8 *timeConstant);

	// ---- digital sound decoder -----------------------------------------------------------
	uint8 soundReadSourceByte(uint32 position);
	uint16 soundBitRead(uint16 n);
	uint32 soundBitRead32(uint16 n);
	uint16 soundParseCommand();
	void soundReadFreqWord(uint16 &value);
	void soundReadLoopEntry(uint16 &length, uint8 &timeConstant);
	void soundDecodeBits(uint16 count, uint8 withHeader);
	void soundCopyPcm(uint8 *destination, uint16 count);
	void soundHistoryAppend(uint8 sample);
	void soundLoadWindowAt(uint32 position, uint32 size, bool evenStart);
	uint32 soundPeekBits(uint16 n, uint32 bytes);
	uint8 soundHistoryAt(uint32 index) const;

	// ---- music ---------------------------------------------------------------------------
	bool midiPlyrStart();
	void midiPlyrStop();
	void midiShutdown();
	// The instance state size is fixed at 359 bytes regardless of game.
	uint16 midiGetInstanceStateSize() const { return 359; }
	void midiInitInstance();
	void midiInitInstanceAt();
	void midiResetQueues();
	void midiInitChannels();
	void midiSyncAndScan();
	void midiRestartChannels();
	uint16 midiTick();
	void midiSetTimeScale(int16 factor);
	void midiFindNext(MidiQueue &queue);
	void midiAddEvent(uint16 key, int16 delay);
	void midiAddTrack(uint16 key, int16 delay);
	void midiRemoveTrack(uint16 key);
	void midiAddTrackEntry(uint16 channel, uint16 song, uint16 doneKey, uint8 flag, uint16 markerCount,
	                       const uint16 *markerKeys);
	void midiSetChannelParam(uint16 channel, uint8 parameter, uint16 value, uint16 duration);
	void midiStopAndAdvanceChannel(uint16 channel);
	void midiStopAndFireKeys(uint16 channel);
	void midiFinishChannel(uint16 channel);
	void midiFireClearMarker(uint16 channel, int16 marker);
	static int16 midiApproachTarget(int16 current, int16 target, int16 &remaining, int16 step);
	void midiPollSceneEntries();
	void musicSetEnabled(uint8 paused);
	void midiStartChannelSong(uint16 channel);
	void midiFireDue(MidiQueue &queue, int32 now);
	MidiPlyrDriver *musicDriver() { return _musicDriver; }
	/** Replaces the driver (tests); the engine owns it from here on. */
	void setMusicDriver(MidiPlyrDriver *driver);

	// ---- state that other Parts and tests read -------------------------------------------
	const TumbryGameDescription *_gameDescription;
	// Taken from the game description and 0 when there is none. Many paths branch on version 3.
	uint8 _engineVersion = 0;
	// 64 for dravel and the fifth game; otherwise 0 for versions up to 1 and 256 above.
	uint16 _dirtyMergeSlack = 0;
	bool _hiResMode = false;
	bool _backgroundLayer = false;
	// Dravel lowers this to 4, but the plain and extended queues always have 16 entries.
	uint16 _vocQueueCapacity = 16;

	// configuration and data paths
	Common::Path _mainDataName;
	Common::Path _introName;
	Common::Path _languageDirectories[16];
	Common::Path _dataSubdirectory;
	bool _useDataSubdirectory = false;
	Common::String _languageSubdirectory;
	bool _languageSubdirectoryChanged = false;
	// Default language 2; gameInit copies it into _currentLanguage before any scene runs.
	uint16 _language = 2;
	bool _hasLanguageChoice = true;
	bool _screenUpdateInterleaved = false;
	uint16 _inputDevice = 0;
	uint16 _inputDeviceSetting = 0;
	uint16 _sensitivity = 0;

	Common::RandomSource _random;

	// video
	Graphics::Screen *_screen = nullptr;
	// Defaults of 320 × 200; only dravel switches to 640 × 480.
	int16 _screenWidth = 320;
	int16 _screenHeight = 200;
	Common::Array<byte> _frontBuffer;
	Common::Array<byte> _presentBuffer;
	Common::Array<byte> _background;
	DirtyRectList _dirty;
	TumbryRect _animRects[60];
	uint16 _animRectCount = 0;
	uint16 _previousFrame = 0;

	// palettes
	Common::SeekableReadStream *_colorFile = nullptr;
	// Each 768-byte palette holds 256 three-byte colours; the host copy uses four bytes per
	// colour, hence 1024.
	uint8 _paletteTarget[768];
	uint8 _paletteStart[768];
	uint8 _paletteLive[768];
	uint8 _paletteHost[1024];
	int16 _fadeSteps = 0;
	int16 _fadeStep = 0;
	bool _fading = false;
	uint8 *_pendingPalette = nullptr;
	uint16 _palettePending = 0;

	// emulated PC timer
	uint64 _timerAccumulator = 0;
	// The host millisecond reading at the last tick. timerTick's unsigned subtraction gives the
	// right elapsed time even across a wrap of getMillis.
	uint32 _timerLastMillis = 0;
	// The last four frame lengths in driver ticks, newest at index 0 and shifted down each tick;
	// each starts at 1.
	int16 _frameTicks[4] = {1, 1, 1, 1};

	// music
	MidiPlyrDriver *_musicDriver = nullptr;
	int32 _musicTickRead = 0;
	int32 _musicTickNow = 0;
	int32 _timeScale = 1024;
	uint16 _waveLag = 0;
	uint32 _hostTickBase = 0;
	MidiQueue _midiEventQueue;
	MidiQueue _midiTrackQueue;
	// Set to the track queue's clock after each advance in gameMainLoop.
	int32 _midiFrameCounter = 1;
	// One channel pair, each with a playlist of up to five songs.
	MusicChannel _musicChannels[2];

	// key bits and input
	Common::Array<byte> _keyBits;
	uint16 _inputQueue[kInputQueueSize];
	uint16 _inputQueueHead = 0;
	uint16 _inputQueueTail = 0;
	uint16 _inputQueueMark = 0;
	// Host key map, filled with 0xFF by the constructor rather than zero.
	uint8 _hostKeyMap[256];
	bool _hostKeyMapLoaded = false;
	uint32 _hostKeysDown = 0, _hostKeysUp = 0;
	uint32 _keymapKeysDown = 0, _keymapKeysUp = 0;
	uint32 _contactKeysDown = 0, _contactKeysUp = 0, _contactKeysHeld = 0;
	uint32 _previousContacts = 0;
	uint16 _initialInputDevice = 0;
	// 0x378, the usual base address of the first parallel port.
	uint16 _keyboardReadParameter = 0x378;
	uint32 _detectMaskA = 0, _detectMaskB = 0;
	uint16 _detectCountA = 0, _detectCountB = 0;
	bool _lastSwitch = false;
	bool _escapeRequest = false;
	bool _switchLatched = false;
	bool _pulseActive = false;
	uint16 _pulseCounter = 0;
	bool _key1Released = false;
	uint32 _key1ReleaseTime = 0;
	bool _keyboardStarted = true;

	// files, sprites and object file
	ObjFile *_objectFile = nullptr;
	ObjFile *_pictureFile = nullptr;
	ObjFile *_vocFile = nullptr;
	Common::Array<SpriteResource> _sprites;
	Common::Array<SpriteCacheEntry> _pictureSlots;
	Common::Array<SpriteCacheEntry> _objBlocks;
	SpriteResource _currentCode;
	Common::Array<byte> _farMemory;
	uint32 _poolLimit = 0;
	uint32 _poolWritePos = 0;
	uint32 _poolOldestPos = 0;

	// scene assets
	uint16 _valueCount = 0;
	uint16 _handleCount = 0;
	uint16 _keyBitCount = 0;
	uint32 _codeSize = 0;
	bool _hasAnimationFile = false;
	uint16 _variableCount = 0;
	uint16 _activeVariableCount = 0;
	uint16 _codeBlockCount = 0;
	uint16 _pictureCount = 0;
	bool _objectFileOpen = false;
	bool _soundNeedsShutdown = false;
	bool _sceneTablesReady = false;
	bool _environmentAllocated = false;
	bool _pictureFileOpen = false;
	bool _assetsFailed = false;
	// Scene memory; the _near… offsets below index into it. gameMainLoop checks _nearBaseOffset
	// against its size before packing an environment.
	Common::Array<byte> _nearMemory;
	uint32 _nearMemorySize = 0;
	uint32 _nearBaseOffset = 0, _nearVocQueueOffset = 0, _nearMusicOffset = 0, _nearPcCellsOffset = 0;
	uint32 _nearValuesOffset = 0, _nearHandlesOffset = 0, _nearActorsOffset = 0, _nearKeyBitsOffset = 0;
	uint32 _nearExtraOffset = 0;
	uint32 _pictureTableXmsOffset = 0, _pictureTableXmsSize = 0;
	uint32 _sceneEntriesXmsOffset = 0, _sceneEntriesXmsSize = 0;
	uint32 _soundTilesXmsOffset = 0, _soundTilesXmsSize = 0;

	// actors and scripts
	Common::Array<Actor> _actors;
	// Handle-to-actor table consulted by sceneGetHandle; gameMainLoop frees slot 1 only when
	// handle 1 is still set.
	Common::Array<uint16> _actorHandles;
	Common::Array<uint16> _stringTable;
	// Variable 1 carries the language in both directions between sceneRun and the scene.
	Common::Array<uint16> _scriptVariables;
	uint32 _pcCells[kPcCellCount];
	uint16 _currentActorId = 0;
	uint8 _currentActorFreed = 0;
	uint8 _scriptFault = 0;
	/** Work of the running script in this frame, counted against kScriptStepLimit. */
	uint32 _scriptWork = 0;
	int16 _exprStack[64];
	uint16 _exprDepth = 0;

	// staging arena
	Common::Array<byte> _stagingArena;
	byte *_stagingArenaBase = nullptr;

	// DOS memory and XMS
	XmsBlock _xmsBlocks[kXmsSlots];
	uint16 _xmsBlockCount = 0;
	uint32 _trackedBytes = 0;
	uint16 _environmentXmsHandle = 0;
	uint16 _assetXmsHandle = 0;

	// drawing
	DrawCommand _drawCommands[200];
	uint16 _drawCommandCount = 0;
	TumbryRect _frameBounds;
	TumbryRect _frameItems[100];
	TumbryRect _oldFrameItems[100];
	TumbryRect _hideItems[100];
	/** Whether frame-list evaluation also draws its items (the immediate mode, for a shown actor). */
	bool _evalDraws = false;
	uint16 _drawDepth = 0;

	// scenes and music file
	bool _sceneSongsActive = false;
	uint16 _sceneSongEntryCount = 0;
	uint16 _sceneSongSlotSize = 0;
	uint32 _sceneSongEntries[16];
	uint16 _sceneSongVolumes[6];
	uint16 _sceneSongEndKeys[6];
	Common::Array<byte> _musicBuffer;
	Common::File *_musicFile = nullptr;
	bool _musicFileOpen = false;
	uint16 _musicEntryCount = 0;

	// loop control
	uint16 _currentLanguage = 0;
	// Cleared at the start of each frame. When nonzero at the end of the frame, it names the scene
	// slot sceneStartWithMusic starts.
	uint16 _sceneExitRequest = 0;
	// Cleared each frame. Bit n for n ≥ 1 asks for environment slot n to be packed to XMS; bit 0
	// is not a slot.
	uint16 _frameRequestBits = 0;
	// When set alongside request bits, the voc queue is played before packing.
	bool _frameRequestHigh = false;
	// While paused, channel polling and the voc queue play after a scene start are skipped, and
	// packing no longer waits for the voc queue to drain.
	bool _audioPaused = false;
	uint8 _frameShownFlag = 0;

	// mouse
	int16 _mouseX = 0;
	int16 _mouseY = 0;
	bool _mouseLeftDown = false, _mouseRightDown = false;
	bool _mouseLeftReleased = false, _mouseRightReleased = false;
	// Reset to 0 at the start of each version-3 scene loop.
	uint16 _mouseActorHandle = 0;

	// wave settings
	uint8 _waveBalance = 0;
	// Left, right and volume start at 0xFF and balance at 0.
	uint8 _waveLeft = 0xFF, _waveRight = 0xFF, _waveVolume = 0xFF;
	uint8 _waveMode = 0;
	uint8 _waveMediaActive = 0;
	uint16 _waveMediaPosition = 0;
	uint8 _waveMediaRange = 0;

	// pending command
	bool _pendingCommandActive = false;
	uint8 _pendingCommand = 0;
	uint16 _pendingCommandValue = 0;
	Common::String _pendingCommandText;

	// media opcodes
	uint16 _mediaParams[4] = {0, 0, 0, 0};
	uint8 _mediaParamsSet = 0;
	uint16 _animIndexOffset = 0;
	uint16 _animTargetHandle = 0;
	Common::Array<byte> _scriptDataWindow;

	// sound-cue queue
	VocQueueEntry _vocQueuePlain[16];
	VocQueueEntry _vocQueueExt[16];
	uint16 _vocQueueHead = 0;
	uint16 _vocQueueTail = 0;
	// Both start at 0xFFFF.
	uint16 _soundStatus = 0xFFFF;
	uint16 _soundStatusSeen = 0xFFFF;

	// digital sound
	uint16 _vocEntryCount = 0;
	bool _vocCoded = false;
	bool _soundFromAnimation = false;
	uint32 _soundEntryStart = 0;
	uint32 _soundDataLength = 0;
	Common::Array<byte> _soundWindow;
	uint32 _soundWindowStart = 0;
	uint32 _soundWindowEnd = 0;
	uint32 _soundFillStart = 0;
	uint32 _soundWindowSize = 0;
	uint32 _soundReadPos = 0;
	uint16 _soundBitOffset = 0;
	uint8 _soundCodeWidth = 4;
	uint16 _soundRefDistance = 1;
	bool _soundNewBlock = false;
	uint16 _soundGroupCount = 0;
	/** The last 256 decoded samples (the furthest a reference reaches back) and the total count. */
	uint8 _soundHistory[256];
	// Total samples appended since the last reset. The history holds only the newest 256.
	uint32 _soundHistorySize = 0;
	uint32 _soundBlockLength = 0;
	/** Where soundCopyPcm() delivers samples while it decodes. */
	uint8 *_soundOutput = nullptr;
	uint32 _soundBlockRemaining = 0;
	uint16 _soundSilenceRemaining = 0;
	uint32 _soundRepeatStart = 0;
	uint16 _soundRepeatCount = 0;
	uint16 _soundRepeatBitOffset = 0;
	uint32 _soundSamplesProduced = 0;
	uint8 _soundTimeConstant = 0xA5;
	Common::Array<byte> _soundPcmBuffers[2];
	uint16 _soundBufferSize = 0;
	uint16 _soundCurrentBuffer = 0;
	Audio::QueuingAudioStream *_soundStream = nullptr;
	Audio::SoundHandle _soundHandle;
	// Defaults to 11025 samples per second.
	int32 _soundRate = 11025;
	bool _soundStopped = true;
	bool _soundFinished = false;
	bool _soundError = false;
	bool _soundPaused = false;
	bool _soundTimingSuspended = false;
	bool _soundTimingActive = false;
	Common::Array<SoundCue> _soundCues;
	uint16 _soundBuffersPlayed = 0;
	uint32 _soundTicksBase = 0;
	// Both records start at -1.
	int32 _soundStateRecord = -1;
	int32 _soundEntryRecord = -1;
	SoundSnapshot _soundSnapshots[2];

	// animation file
	Common::Array<byte> _animData;
	Common::Array<uint32> _animOffsets;
	bool _animFileOpen = false;
	bool _animDravel = false;
	uint8 _animHeader[16];
	uint16 _animIndex = 0;
	uint16 _animFrameKey = 0;
	uint16 _animActorHandle = 0;
	uint32 _animStreamPos = 0;
	uint32 _animResumePos = 0;
	uint32 _animSoundBytes = 0;
	bool _animActive = false;
	bool _animHeld = false;
	bool _animHasSound = false;
	bool _animStarted = false;
	Common::Array<byte> _animFrameBuffer;
	uint16 _animFrameRate = 0;
	uint16 _animFrameCounter = 0;
	uint16 _animPresentCost = 0;
	uint16 _animDrawCost = 0;
	uint32 _animDrawStart = 0;
	uint32 _animPresentStart = 0;
	Common::Array<byte> _animSoundStorage;
	AnimSoundChunk _animSoundChunks[6];
	// Holds up to 120 bytes of block list; _animBlockListSize gives the part in use.
	uint8 _animBlockList[120];
	uint16 _animBlockListSize = 0;
	uint16 _animBlockSplit = 0;
	bool _animBlockWide = false;

	// life cycle
	bool _gameInitialized = false;
	bool _videoInitialized = false;
	bool _timerActive = false;
	bool _sceneActive = false;

	/**
	 * A script that does this much work without yielding in one frame is stopped. Each opcode counts
	 * one, and so does each iteration of an opcode that loops over a range or a count, each byte it
	 * copies and each step of an expression (scriptChargeWork).
	 */
	static const uint32 kScriptStepLimit = 100000;

private:
	// Gives the same two sizes that sceneRun uses for the staging arena, chosen by the same
	// condition.
	uint32 readerStagingCapacity() const { return (_hiResMode || _engineVersion == 3) ? 131088 : 65552; }
	void presentWholeScreen();
	void runFrameLoopStep(uint16 &previousFrame);
	bool moveActor(Actor &actor);
	void packMusicSections(bool pack);
	void packActors(bool pack);
	void syncSceneTables(bool pack);
	void drawOwnFrameImmediate(uint16 id, Actor &actor, int16 ax, int16 ay, bool shown);
	void drawOwnFrameQueued(uint16 id, Actor &actor, int16 ax, int16 ay, bool shown);
	void queueDrawCommand(int16 left, int16 top, uint32 resource, uint8 kind, uint16 actorId);
	uint16 evalFrameItems(uint32 address, const TumbryRect &bounds, TumbryRect *items);
	void addItemRects(const TumbryRect *items, uint16 count);
	void markOldDrawingDirty(Actor &actor);
	bool spriteRect(uint16 id, int16 x, int16 y, TumbryRect &out);
	uint16 areaOf(const TumbryRect &r) const;
	void soundStartStream();
	void soundQueueBuffer(uint16 index);
	void soundReadAhead(uint32 distance, bool clampToEnd);
	void animCommandHeader(uint32 pos, uint16 &tag, int32 &size, uint16 &argument) const;
	void animFormatHeader(uint32 pos, uint8 out[8]) const;
	bool animRecordChunk(uint32 sourceOffset, const uint8 *payload, uint32 size);
	void animHandleBlockList(const uint8 *payload, uint32 size, uint16 argument);
	void actorsFreeDepth(uint16 id, uint16 depth);
	void actorClearDirtyDepth(uint16 id, uint16 depth);
	uint8 actorTickDepth(uint16 id, uint16 depth);
	void actorDrawDepth(uint16 actorId, int16 x, int16 y, bool shown, uint16 depth);
	void actorHideDepth(uint16 actorId, int16 x, int16 y, uint16 depth);
};

/** Formats the 16-bit area of a rectangle as the generation stores it. */
uint32 rectArea(int32 width, int32 height, uint8 engineVersion);

} // namespace Tumbry

#endif
