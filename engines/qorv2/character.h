#ifndef QORV2_CHARACTER_H
#define QORV2_CHARACTER_H

// A game object walking and animating in the current scene: it walks to a
// target in straight legs along a route of the scene's node graph, at the
// perspective speed, drives the object's vertical offset and carries out the
// item transfer of a pickup.

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

#include "resources/picture.h"

namespace Qorv2 {

class GameObject;
class Qorv2Engine;

class Character {
public:
	static constexpr uint16 kPickupAnim = 17;
	static constexpr uint16 kNoVerticalTarget = 0x8000;

	Character() = default;

	void setWalkTarget(const Common::Point &target, bool snap);
	bool calculatePath(Common::Point target);
	bool walkAlongPath();
	/** One frame: the pickup, or the walk's arrival, leg start or stepping. */
	void update();

	const Common::Point &getPosition() const;
	void setPosition(const Common::Point &p);

	/** The frame the object's current slot shows after stepping it with `mode`; false without one. */
	bool fillCurrentAnimationFrame(uint16 mode, AnimFrame &frame) const;
	/** A new frame of the speaking (or silent) portrait, or null. */
	AnimFrame *getCurrentPortrait(bool silent, uint16 mode);
	void startPickup(GameObject *target);
	bool hasPendingVerticalMotion() const;
	/** Stands on its walk target with no route left and no vertical motion pending. */
	bool hasArrived() const;

	/** The walk speed in pixels per update. */
	int walkSpeed() const;

	GameObject *_pickupTarget = nullptr;
	uint16 _pickupStep = 0;
	bool _pickupTransferred = false;
	bool _removed = false;
	uint16 _savedAnim = 0;
	Common::Point _waypoint;
	uint16 _dx = 0;
	uint16 _dy = 0;
	int16 _stepError = 0;
	bool _walkStarted = false;
	Common::Array<uint16> _route;
	int16 _routeIndex = 0;
	Common::Point _walkTarget;
	GameObject *_object = nullptr;
	uint16 _verticalTarget = 0;
	uint16 _verticalStep = 0;
	uint16 _verticalDistance = 0;
	uint16 _verticalAccumulator = 0;

private:
	void updatePickup();
	void chooseFacing();
	void stepAlongLeg(int speed);
	void restartLeg();
	bool verticalMotionDone() const;
};

/** Drops the character's route and makes it stand where its object is. */
void resetCharacterWalkPath(Character *c);

} // namespace Qorv2

#endif
