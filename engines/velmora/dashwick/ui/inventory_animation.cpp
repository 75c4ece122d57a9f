/*
 * Turns a reply into a queue of HandlingSteps and plays that queue over time. prepareHandling
 * finds the reply in kHandlingEntries and queues an optional line, the take-out frames, effects,
 * the apply step, the put-back frames and an optional closing line. prepareExamination and
 * collectPods queue fixed sequences. updateHandling is polled with the current time: it runs steps
 * in order, returns a Reply whenever a step needs the scene to speak, returns an empty one while
 * waiting, and clears the queue after the last step. The apply step applies the pair and town
 * bytes that combine stored.
 */
#include "common/textconsole.h"
#include "common/util.h"

#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

#include <cstring>

namespace Velmora {

namespace {

using Step = DashwickInventory::HandlingStep;

// Marks an entry with no line before or after.
const uint8 kNone = 0xFF;
// First frame of the short take-out. takeOut and putBack choose their frame ranges from this value
// or kLongTakeOut.
const uint8 kShortTakeOut = 49;
const uint8 kLongTakeOut = 84;

/** An animated combination: its reply, how it is acted out and what is said around it. */
struct HandlingEntry {
	// Matched together with line against the reply.
	uint16 text;
	uint8 line;
	// kShortTakeOut or kLongTakeOut.
	uint8 firstFrame;
	// 0 queues no effect step.
	uint16 effect;
	uint16 volume;
	// Longest wait for the effect, in ms.
	uint16 wait;
	// Lines of text spoken before and after the animation, or kNone.
	uint8 before;
	uint8 after;
};

// Each text/line pair appears once, so the last-match lookup in prepareHandling finds that entry.
const HandlingEntry kHandlingEntries[] = {
    {69, 0, 49, 36, 70, 1500, kNone, 0},   {71, 0, 49, 0, 100, 0, kNone, 0},     {72, 0, 49, 0, 100, 0, kNone, 0},
    {72, 2, 84, 34, 70, 1500, kNone, 2},   {73, 1, 49, 37, 70, 1500, kNone, 1},  {115, 1, 84, 60, 90, 1500, kNone, 1},
    {116, 0, 49, 40, 70, 0, 0, 1},         {117, 0, 84, 56, 90, 1500, 0, 1},     {121, 1, 84, 45, 100, 1500, 1, 2},
    {156, 0, 49, 26, 65, 1500, kNone, 0},  {178, 0, 84, 68, 70, 1500, 0, kNone}, {183, 0, 49, 0, 100, 0, 0, 1},
    {184, 0, 84, 0, 100, 0, 0, 1},         {185, 0, 84, 0, 100, 0, 0, 1},        {186, 1, 84, 54, 100, 1500, 1, 2},
    {187, 1, 84, 54, 100, 1500, 1, 2},     {188, 0, 49, 0, 100, 0, 0, 1},        {189, 1, 84, 34, 100, 1500, 1, 2},
    {190, 1, 84, 68, 70, 1500, 1, 2},      {224, 0, 84, 32, 100, 1500, 0, 4},    {225, 1, 84, 65, 100, 1500, 1, 2},
    {227, 1, 84, 30, 100, 1500, 1, 2},     {228, 0, 84, 34, 100, 2000, kNone, 0}, {228, 2, 84, 34, 100, 2000, 1, 2},
    {228, 3, 84, 34, 100, 2000, 1, 3},     {231, 2, 84, 19, 100, 2000, 2, 3},    {234, 2, 84, 34, 100, 2000, kNone, 2},
    {236, 2, 84, 34, 100, 2000, kNone, 2}, {237, 2, 84, 34, 100, 2000, 2, 3},    {240, 1, 84, 29, 100, 2000, 1, 2},
    {241, 1, 49, 0, 100, 0, 1, 2},         {261, 0, 84, 20, 100, 1500, 0, 1},    {263, 0, 84, 14, 100, 1500, 0, 1},
    {313, 0, 84, 41, 100, 1500, 0, 1},     {313, 2, 84, 41, 100, 1500, 2, 3},    {313, 4, 84, 40, 100, 1500, 4, 5},
};

// Fields follow the order kind, id, arg, param, channel.
Step say(uint16 text, uint8 line) {
	return Step{Step::kSay, text, line, 0, 0};
}

Step sayFromStage(uint16 text, uint8 line, uint16 stage) {
	return Step{Step::kSayFromStage, text, line, stage, 0};
}

Step effect(uint16 cue, uint16 volume, uint8 channel, uint16 wait) {
	// Wait goes in arg and volume in param, as updateHandling reads them.
	return Step{Step::kEffect, cue, wait, volume, channel};
}

/** The frames that take the item out: the short or the long form. */
Step takeOut(uint8 first) {
	// Short form runs frames 49..64 (16 frames), long form 84..92 (9 frames).
	return Step{Step::kFrames, first, (uint16)(first == kShortTakeOut ? 64 : 92), 0, 0};
}

/** The frames that put it back, ending on one rest frame. */
Step putBack(uint8 first) {
	// Short put-back runs 65..81, long 93..102, each with param 1 for the trailing rest frame.
	return first == kShortTakeOut ? Step{Step::kFrames, 65, 81, 1, 0} : Step{Step::kFrames, 93, 102, 1, 0};
}

} // namespace

void DashwickInventory::addSteps(std::initializer_list<HandlingStep> steps) {
	for (const HandlingStep &s : steps)
		_handlingSteps.push_back(s);
}

void DashwickInventory::clearHandling() {
	// Called by startChapter, restoreState and updateHandling at the end of a queue.
	_handlingSteps.clear();
	_handlingStep = 0;
	_handlingStepStart = 0;
	_handlingStepStarted = false;
	_handlingFrame = kNoFrame;
	// Zeroing the pair keeps a later apply step from reusing an old combination.
	_pendingFirst = _pendingSecond = 0;
}

bool DashwickInventory::prepareHandling(const Reply &reply) {
	// Replies that ask for an action or a text stage are not animated.
	if (reply.action || reply.stage)
		return false;
	const HandlingEntry *e = nullptr;
	for (const HandlingEntry &entry : kHandlingEntries) {
		// No break, so the last match is used.
		if (entry.text == reply.text && entry.line == reply.line)
			e = &entry;
	}
	if (!e)
		return false;
	if (e->before != kNone)
		addSteps({say(e->text, e->before)});
	addSteps({takeOut(e->firstFrame)});
	if (e->effect) {
		// Texts 261 and 263 play on channel 1. Text 187 queues its effect five times, each step
		// waiting for the one before.
		const uint8 channel = e->text == 261 || e->text == 263 ? 1 : 0;
		for (int i = e->text == 187 ? 5 : 1; i > 0; --i)
			addSteps({effect(e->effect, e->volume, channel, e->wait)});
	}
	// For these replies the item goes back before the combination applies; for the rest it applies
	// first. Texts 234 and 236 play the item sound twice.
	const bool applyLast = (e->text == 72 && e->line == 0) || (e->text == 313 && e->line <= 3);
	if (applyLast) {
		addSteps({putBack(e->firstFrame), Step{Step::kApply, 0, 0, 0, 0}});
	} else {
		const uint16 sounds = e->text == 234 || e->text == 236 ? 2 : 1;
		addSteps({Step{Step::kApply, sounds, 0, 0, 0}, putBack(e->firstFrame)});
	}
	if (e->text == 313 && e->line == 4)
		addSteps({Step{Step::kMusic, 37, 0, 0, 0}});
	// Text 224 takes its closing line from text 219.
	if (e->after != kNone)
		addSteps({say(e->text == 224 ? 219 : e->text, e->after)});
	// lastLine 2 is set by the desert's 11/25 combination while item 10 is carried. The extra
	// steps then remove item 10.
	if (e->text == 185 && reply.lastLine == 2) {
		// The second bullet uses up the last of the makeshift ones.
		addSteps({say(185, 2), takeOut(kShortTakeOut), putBack(kShortTakeOut), Step{Step::kRemove, 10, 0, 0, 0}});
	}
	return true;
}

bool DashwickInventory::prepareExamination(const Reply &reply) {
	switch (reply.text) {
	case 209:
	case 252:
	case 301:
		// These texts are spoken whole while the item is out.
		addSteps({takeOut(kShortTakeOut), Step{Step::kSayWhole, reply.text, 0, 0, 0}, putBack(kShortTakeOut)});
		return true;
	case 306:
		addSteps({say(306, 0), takeOut(kShortTakeOut), putBack(kShortTakeOut), say(306, 1)});
		return true;
	case 68:
		if (reply.line == 0) {
			addSteps({takeOut(kLongTakeOut), effect(35, 70, 0, 750), putBack(kLongTakeOut), say(68, 0)});
			return true;
		}
		if (reply.line == 2) {
			addSteps({say(68, 2), takeOut(kLongTakeOut), effect(35, 70, 0, 1500), putBack(kLongTakeOut), say(68, 3)});
			return true;
		}
		// Other lines of 68, and other texts, queue nothing.
		return false;
	default:
		return false;
	}
}

void DashwickInventory::collectPods(uint16 stage) {
	// Appending to a running queue would play the pods after an unfinished handling.
	assert(!handling());
	// Item 20 is added between the first effect and the put-back.
	addSteps({sayFromStage(20, 2, stage), takeOut(kLongTakeOut), effect(38, 100, 1, 2000),
	          Step{Step::kAdd, 20, 0, 0, 0}, putBack(kLongTakeOut), sayFromStage(20, 3, stage), takeOut(kLongTakeOut),
	          effect(41, 100, 1, 2000), putBack(kLongTakeOut), sayFromStage(20, 4, stage)});
}

void DashwickInventory::playItemSound(DashwickAudio &audio, uint count) const {
	for (uint i = 0; i < count; ++i)
		audio.playEffect(1, 100, audio.effectPlaying(0) ? 1 : 0, false);
}

DashwickInventory::Reply DashwickInventory::updateHandling(uint32 now, DashwickAudio &audio, bool speaking) {
	// Runs as many steps as can finish in one call; only waiting or speaking steps return early.
	while (_handlingStep < _handlingSteps.size()) {
		const HandlingStep step = _handlingSteps[_handlingStep];
		// A step is fresh on its first poll, and its start time is taken then.
		const bool fresh = !_handlingStepStarted;
		if (fresh) {
			_handlingStepStarted = true;
			_handlingStepStart = now;
		}
		// Unsigned subtraction stays correct when now wraps.
		const uint32 elapsed = now - _handlingStepStart;
		switch (step.kind) {
		case HandlingStep::kSay:
		case HandlingStep::kSayFromStage:
			// Returns the line once on the first poll. Later polls wait while speaking is true,
			// then move on.
			if (fresh) {
				_handlingFrame = kNoFrame;
				Reply r;
				r.text = step.id;
				r.line = (uint8)step.arg;
				if (step.kind == HandlingStep::kSayFromStage)
					r.stage = step.param;
				return r;
			}
			if (speaking)
				return Reply();
			break;
		case HandlingStep::kSayWhole:
			// Returns once with handling set and does not wait for the speech on later polls.
			if (fresh) {
				Reply r;
				r.text = step.id;
				r.handling = 1;
				return r;
			}
			break;
		case HandlingStep::kFrames: {
			// Example: take-out 49..64 has count 16. From 60 ms it shows frame 49, and it ends at
			// 960 ms on 64. Put-back 65..81 with param 1 has count 17: it shows 64 first, then
			// 65..81, then frame 0 after 1080 ms, and ends there.
			const uint32 n = elapsed / 60;
			// A reversed range gives no frames.
			const uint32 count = step.arg >= step.id ? step.arg - step.id + 1u : 0u;
			if (fresh)
				_handlingFrame = step.param ? (uint8)(step.id - 1) : 0;
			if (n > 0)
				_handlingFrame = step.param && n > count ? 0 : (uint8)(step.id - 1 + MIN(count, n));
			if (n < count + step.param)
				return Reply();
			break;
		}
		case HandlingStep::kEffect:
			// Volume is clamped to 255. The step ends when the effect stops or after arg ms,
			// whichever comes first.
			if (fresh)
				audio.playEffect(step.id, (uint8)MIN<uint16>(step.param, 255), step.channel, false);
			if (audio.effectPlaying(step.channel) && elapsed < step.arg)
				return Reply();
			break;
		case HandlingStep::kApply: {
			// The pending combination is applied once; what the hero says about it was queued.
			uint8 town[kTownBytes];
			memcpy(town, _pendingTown, sizeof(town));
			applyCombination(_pendingFirst, _pendingSecond, town);
			// Items the combination added with announce set are not reported as new.
			_announcedItem = 0;
			playItemSound(audio, step.id);
			break;
		}
		case HandlingStep::kRemove:
		case HandlingStep::kAdd:
			if (step.kind == HandlingStep::kRemove)
				remove((uint8)step.id);
			else
				add((uint8)step.id, false);
			// Both kinds drop the held item and play one item sound.
			_heldItem = 0;
			playItemSound(audio, 1);
			break;
		case HandlingStep::kMusic:
			audio.playMusic(step.id, false, false);
			break;
		default:
			break;
		}
		// The next step becomes fresh and may start within this same call.
		++_handlingStep;
		_handlingStepStarted = false;
	}
	clearHandling();
	return Reply();
}

} // namespace Velmora
