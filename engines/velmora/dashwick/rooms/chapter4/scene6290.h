#ifndef VELMORA_DASHWICK_ROOMS_SCENE6290_H
#define VELMORA_DASHWICK_ROOMS_SCENE6290_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The keyboard hotspot of room point `p`: the id the region table gives the
 * region under it (0 outside the map or the table), or 29 for a key whose
 * note (id - 20) is among the `count` notes already played.
 */
uint8 keyboardHotspotAt(const Common::Array<byte> &regions, const Common::Array<byte> &table, int width,
                        Common::Point p, const uint8 *notes, uint count);

/**
 * Joshua's music room: the first meeting, conversation 7, items 10, 11 and
 * 24 that get his machine running, the cabinet with items 18 and 19, the
 * musical keyboard whose melody opens the dimensional door, and Joshua's
 * review of a wrong melody.
 */
class Scene6290 : public DashwickRoomScene {
public:
	Scene6290(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kNotes = 5;
	static const uint8 kMelody[kNotes];

	void click(Common::Point screenPoint, DashwickVerb verb, uint8 item) override;
	void setCameraX(int x) override;
	uint8 hotspotAt(Common::Point screenPoint) const override;
	bool hasVerbControls() const override { return !_keyboardShown; }
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	bool busy() const override;
	bool canSave() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _joshuaTick = _now; }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void finishCustomConversation() override { _joshuaTalking = false; }
	void resumeAmbientAudio(bool force) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool shouldDrawActor() const override { return !_keyboardShown; }
	bool shouldUpdateActor() const override { return !_keyboardShown; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	uint16 dialoguePlayerCue() const override { return _conversation == 9 ? 30 : 80; }
	uint16 dialogueResponseCue() const override { return _conversation == 9 ? 30 : 90; }
	void drawRoomAnimation(Graphics::ManagedSurface &surface) override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/** Conversation 7; `resume` leaves out the opening lines. */
	void startJoshuaConversation(bool resume);
	/** The keyboard close-up; its pictures and map are loaded on first use (fatal when missing). */
	void startKeyboard();
	/** Joshua's answer to five notes: the door for the melody, else a rating and another try. */
	void reviewMelody();

	bool keyboardShown() const { return _keyboardShown; }
	uint8 noteCount() const { return _noteCount; }
	uint8 heldKey() const { return _heldKey; }
	uint8 joshuaFrame() const { return _joshuaFrame; }
	bool doorOpening() const { return _doorOpening; }
	/** The frames of the press, reach and touch animations the keyboard shows now. */
	void keyFrames(uint &press, uint &reach, uint &touch) const;

protected:
	/** The host's mouse position and left button. */
	virtual void readMouse(Common::Point &position, bool &leftDown) const;

private:
	bool doorOpen() const;
	bool machineRunning() const;
	/** Hero line (speaker 0) or Joshua's (speaker 1). */
	void line(uint8 speaker, uint16 text, uint8 variant) { say(text, variant, false, speaker, 0); }
	/** Joshua's figure from chunk 10 or 29; a failed load is fatal. */
	void loadJoshua(uint chunk);
	void advanceJoshua();
	void advanceKey();
	void leaveKeyboard(bool complete);
	int dispatchMachineAction(uint16 action);
	int dispatchKeyboardAction(uint16 action);
	int dispatchMeetingAction(uint16 action);

	DashwickAnimation _joshua;
	uint32 _joshuaChunk = 10;
	uint8 _joshuaFrame = 0;
	uint32 _joshuaTick = 0;
	bool _joshuaTalking = false;
	bool _joshuaAnimated = false;
	bool _joshuaAway = false;
	DashwickAnimation _machineLayers[4];

	bool _keyboardShown = false;
	DashwickAnimation _keyboardPanel;
	DashwickAnimation _keyPressAnimation;
	DashwickAnimation _keyReachAnimation;
	DashwickAnimation _keyTouchAnimation;
	Common::Array<byte> _keyboardRegions;
	Common::Array<byte> _keyboardRegionTable;
	uint8 _notes[kNotes] = {};
	uint8 _noteCount = 0;
	uint8 _heldKey = 0;
	uint32 _keyPressTime = 0;
	uint32 _keyReleaseTime = 0;
	bool _noteSounding = false;
	bool _melodyComplete = false;

	DashwickAnimation _door;
	bool _doorOpening = false;
	uint32 _doorStart = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
