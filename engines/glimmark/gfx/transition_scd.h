#ifndef GLIMMARK_TRANSITION_SCD_H
#define GLIMMARK_TRANSITION_SCD_H

#include "gfx/graphics.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {
class SegaRenderer;
}

namespace Glimmark {

/**
 * Scroll registers and the raster programme of each frame: plane scrolling,
 * screen transitions and line-scroll effects, driven by small command numbers.
 */
class TransitionManager {
public:
	/** What the animator copies into the renderer. */
	struct Output {
		int16 hScrollA = 0, vScrollA = 0, hScrollB = 0, vScrollB = 0;
		int16 layerPosition[4] = {};
		const int16 *lineScroll = nullptr;
		uint16 lineScrollCount = 0;
		bool lineScrollMode = false;
		bool tabShown = false;
		bool busy = false;
		bool rasterSettings = false;
		bool rasterEnable = false;
		uint8 rasterCounter = 0;
	};

	virtual ~TransitionManager() = default;
	virtual void doCommand(int command) = 0;
	virtual void scroll_setSingleStep(int layer, int16 value) = 0;
	virtual void scroll_setDirectionAndSpeed(int layer, int16 value) = 0;
	virtual void clear() = 0;
	/** True when the animator must apply the output this frame. */
	virtual bool nextFrame() = 0;
	virtual void hINTCallback(Graphics::SegaRenderer *) {}
	virtual void saveState(Common::WriteStream &out, uint16 flags) const = 0;
	/** False when the block is not one. */
	virtual bool loadState(Common::SeekableReadStream &in, uint16 flags) = 0;
	virtual void postLoadProcess() = 0;

	const Output &output() const { return _out; }
	static TransitionManager *createSegaTransitionManager(GraphicsEngine::GfxState &state);

protected:
	Output _out;
};

class TransitionManager_SCD : public TransitionManager {
public:
	explicit TransitionManager_SCD(GraphicsEngine::GfxState &state);

	void doCommand(int command) override;
	void scroll_setSingleStep(int layer, int16 value) override;
	void scroll_setDirectionAndSpeed(int layer, int16 value) override;
	void clear() override;
	bool nextFrame() override;
	void hINTCallback(Graphics::SegaRenderer *sr) override;
	void saveState(Common::WriteStream &out, uint16 flags) const override;
	bool loadState(Common::SeekableReadStream &in, uint16 flags) override;
	void postLoadProcess() override;

	int activeTransition() const { return _activeTransition; }
	int phase() const { return _phase; }
	int16 valueA() const { return _valueA; }
	int16 valueB() const { return _valueB; }
	int16 valueC() const { return _valueC; }
	uint8 rasterMode() const { return _rasterMode; }
	uint8 backgroundEffect() const { return _backgroundEffect; }
	const int16 *lineScrollTable() const { return _hScrollTable; }

	static const int kUpdaters = 30;
	static const int kHINTHandlers = 29;

private:
	struct Layer {
		int32 pendingStep = 0;
		int32 speed = 0;
		int32 position = 0;
		int16 intPosition = 0;
		int16 multiplier = 0;
		int16 output = 0;
	};
	typedef void (TransitionManager_SCD::*Updater)(int arg);
	typedef void (TransitionManager_SCD::*HINTHandler)(Graphics::SegaRenderer *sr);

	void processTransition();
	void processTransitionRequest();
	bool engineScroll();
	void processCmdInternal();
	void callUpdater(int index, int arg);
	void resetVars(int mask);
	/** Clears the two vertical scroll values, or the outputs of layers 1 and 3 while engine scrolling is on. */
	void clearVerticalScroll();
	/** Clears the four scroll values, or the four layer outputs while engine scrolling is on. */
	void clearScrollValues();
	void endTransition();
	void fullStop();
	void setHINTHandler(int index);
	/** The scroll state that the shutters start from. */
	void stopScrolling();
	void startEffect(uint8 effect);
	void moveEntries(int first, int last, int delta);

	void trsUpdt_dummy(int) {}
	void trsUpdt_engineScroll(int arg);
	void trsUpdt_skyParallaxScroll(int arg);
	void trsUpdt_floorParallaxScroll(int arg);
	void trsUpdt_videoPhoneInterference(int arg);
	void trsUpdt_scrollSceneBottomRows(int arg);
	void trsUpdt_screenShutter(int arg);
	void trsUpdt_revealShutter(int arg);
	void trsUpdt_showStdVerbsTab(int arg);
	void trsUpdt_hideStdVerbsTab(int arg);
	void trsUpdt_showDialogueTab1(int arg);
	void trsUpdt_showVirtKeybTab(int arg);
	void trsUpdt_hideVirtKeybTab(int arg);
	void trsUpdt_showSmallVerbsTab(int arg);
	void trsUpdt_hideSmallVerbsTab(int arg);
	void trsUpdt_showDialogueTab2(int arg);
	void trsUpdt_showMonitorTextField(int arg);
	void trsUpdt_showDefaultTextScreen(int arg);
	void trsUpdt_videoPhoneCallStart1(int arg);
	void trsUpdt_videoPhoneCallStart2(int arg);
	void trsUpdt_videoPhoneCallEnd1a(int arg);
	void trsUpdt_videoPhoneCallEnd1b(int arg);
	void trsUpdt_videoPhoneCallStart3(int arg);
	void trsUpdt_videoPhoneCallEnd2a(int arg);
	void trsUpdt_videoPhoneCallEnd2b(int arg);
	/** Starts a transition that only shows its split: raster mode, handler and A. */
	void showSplit(uint8 mode, int handler, int16 a);
	/** A tab sliding out after its start: `value` falls by 19 a frame to 144, then the transition ends. */
	void slideOut(int16 &value);
	/** The closing step of the video-phone windows 26 and 29. */
	void closeVideoPhone();

	void hIntHandler_dummy(Graphics::SegaRenderer *) {}
	void hIntHandler_showInputTextLine(Graphics::SegaRenderer *sr);
	void hIntHandler_showVirtKeybTab(Graphics::SegaRenderer *sr);
	void hIntHandler_hideInputTextLine(Graphics::SegaRenderer *sr);
	void hIntHandler_hideVirtKeybTab(Graphics::SegaRenderer *sr);
	void hIntHandler_screenShutter(Graphics::SegaRenderer *sr);
	void hIntHandler_revealShutter(Graphics::SegaRenderer *sr);
	void hIntHandler_toggleStdVerbsTab(Graphics::SegaRenderer *sr);
	void hIntHandler_showDialogueTab1(Graphics::SegaRenderer *sr);
	void hIntHandler_toggleSmallVerbsTab(Graphics::SegaRenderer *sr);
	void hIntHandler_showDialogueTab2(Graphics::SegaRenderer *sr);
	void hIntHandler_showMonitorTextField(Graphics::SegaRenderer *sr);
	void hIntHandler_showDefaultTextScreen(Graphics::SegaRenderer *sr);
	void hIntHandler_videoPhoneCallStart(Graphics::SegaRenderer *sr);
	void hIntHandler_videoPhoneShutter(Graphics::SegaRenderer *sr);
	void hIntHandler_videoPhoneCallEnd2(Graphics::SegaRenderer *sr);
	/** Both planes' vertical scroll, in the renderer's byte order. */
	void setVScroll(Graphics::SegaRenderer *sr, int16 a, int16 b);
	/** Plane A's (and with `both` plane B's) vertical scroll := A, then the frame's raster work is done. */
	void splitAt(Graphics::SegaRenderer *sr, int callback, bool both);
	/** At `callback`: both planes' vertical scroll := `value`, horizontal scroll 0, the frame's raster work done. */
	void tabSplit(Graphics::SegaRenderer *sr, int callback, int16 value);

	static const Updater kUpdaterTable[kUpdaters];
	static const HINTHandler kHINTHandlerTable[kHINTHandlers];

	GraphicsEngine::GfxState &_state;
	Layer _layers[4];
	Layer _restoreLayers[4];
	int16 _hScrollTable[512] = {};
	uint16 _lineScrollCount = 0;
	uint8 _restoreData[3] = {};
	uint8 _engineScrollFlags = 0;
	uint8 _pendingTransition = 0, _pendingCommand = 0, _pendingReset = 0;
	uint8 _currentCommand = 0, _lastCommand = 0;
	uint8 _backgroundEffect = 0;
	uint8 _requestedTransition = 0, _activeTransition = 0;
	bool _deferredDialogueTab = false;
	uint8 _rasterMode = 0;
	uint8 _phase = 0;
	int16 _valueA = 0, _valueB = 0, _valueC = 0;
	int16 _hIntCount = 0;
	int16 _effectState = 0;
	int16 _effectCounters[5] = {};
	bool _scrollRefresh = false;
	bool _restorePresent = false;
	HINTHandler _selectedHandler = nullptr;
	HINTHandler _activeHandler = nullptr;
};

} // namespace Glimmark

#endif
