/*
 * Room 6060 takes the actor's start pose and viewport from the arrival state, walks the actor in,
 * and maps two actions to room changes, with remarks for the rest. For two route cases, the route
 * hooks copy in step-delta set B4 with a forced facing and ask for the deltas to be restored.
 */
#include "chapter6/scene6060.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6060;
const uint16 kFromCharlieState = 6061;

} // namespace

Scene6060::Scene6060(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {}

Scene6060::~Scene6060() {}

void Scene6060::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene6060::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	// State 6061 starts at (360, 392) with viewport 0. Any other state, including 6060 from the
	// hall's action 311, starts at (720, 402) with viewport 128.
	if (currentRoomState(*this) == kFromCharlieState) {
		setActiveActorPose(360, 392, 2, 0);
		_viewportX = 0;
	} else {
		setActiveActorPose(720, 402, 5, 0);
		_viewportX = 128;
	}
}

void Scene6060::runCustomEntrySequence() {
	// Each entry walks from the scene edge to the matching preview pose.
	if (currentRoomState(*this) == kFromCharlieState)
		runEntryPath(80, 241, 2, 360, 392);
	else
		runEntryPath(944, 450, 4, 720, 402);
}

bool Scene6060::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 304:
		setRoomState(*this, 6100);
		return true;
	case 307:
		// 6051 is the state in which scene6050 places the actor at (234, 351).
		setRoomState(*this, 6051);
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {303, 3}, {305, 4}, {306, 5}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

bool Scene6060::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only the step from region 2 into region 1 is changed, to facing 2.
	if (currentRegion != 2 || nextRegion != 1)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 3, 2);
	requestedFacing = 2;
	restoreStepDeltas = true;
	return true;
}

bool Scene6060::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Only routes ending at x 80, the start x of the 6061 entry walk, are changed, to facing 5.
	if (targetX != 80)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 5);
	requestedFacing = 5;
	restoreStepDeltas = true;
	return true;
}

AmbientAudioProfile Scene6060::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
