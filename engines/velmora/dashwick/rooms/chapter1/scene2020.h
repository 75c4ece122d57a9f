#ifndef VELMORA_DASHWICK_ROOMS_SCENE2020_H
#define VELMORA_DASHWICK_ROOMS_SCENE2020_H

#include "dashwick/rooms/chapter1/hospital_room.h"

namespace Velmora {
namespace Dashwick {

/**
 * The hospital ward, where a new game opens and chapter one ends: the hero
 * gathers items, swaps the chart, builds a decoy in the bed and escapes.
 * Entered as 2020 and as the sub-rooms 2021 (through the door), 2022 (back
 * from the passage) and 2023 (sent back from the bathroom).
 */
class Scene2020 : public HospitalRoom {
public:
	enum HospitalFilm : uint8 { kOpening = 0, kPassage = 1, kDecoy = 2, kSentBack = 3, kEscape = 4 };

	Scene2020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	void start(uint32 now) override;
	void setCameraX(int x) override;
	bool preferLook(uint8 hotspot) const override;
	bool busy() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	uint16 defaultItemAction(uint8 item, uint8 hotspot) const override;
	void resumeAmbientAudio(bool force) override;
	uint8 initialActorFacing() const override { return 7; }
	void finishCustomAnimation(uint16 action) override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;

	/** Rewrites `list` for the data set that splits the films into parts; the result ends with an end command. */
	static void adaptGogFilm(const DashwickSequence::Command *list, Common::Array<DashwickSequence::Command> &out);
	/** The room's film list `film` as stored. */
	static const DashwickSequence::Command *hospitalFilm(HospitalFilm film);

	void startHospitalFilm(HospitalFilm film);
	HospitalFilm currentFilm() const { return _film; }
	uint8 entryStep() const { return _entryStep; }
	uint8 pingPongFrame() const { return _pingPongFrame; }

private:
	void drawRoomComposite(Graphics::ManagedSurface &surface, bool foreground);
	void drawBedside(Graphics::ManagedSurface &surface);
	/** The chart stands at the bed unless the swap is past its first frame. */
	bool chartShown() const;
	void runEntryStep();
	void serveMarker();
	void stepPingPong();
	bool applyBlinkPatch(uint index);

	DashwickAnimation _placedItemOverlay;
	DashwickAnimation _pingPongAnimation;
	DashwickAnimation _chartOverlay;
	Common::Array<byte> _blinkPatches[2];
	Common::Array<DashwickSequence::Command> _adaptedFilm;
	HospitalFilm _film = kOpening;
	uint8 _entryStep = 0;
	uint8 _pingPongFrame = 0;
	int32 _pingPongStep = 1;
	uint32 _pingPongTick = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
