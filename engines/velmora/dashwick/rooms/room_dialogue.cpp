/*
 * Runs the branching conversation of a room scene as a menu state machine. startConversation
 * resets the state, and updateConversation is called every frame; it waits until no animation or
 * speech is running and no choices are on screen, then runs the room's intro hook, finishes the
 * conversation, or builds the next menu. buildDialogueChoices turns the current level and menu
 * into a list of visible lines, and chooseDialogue speaks the picked line and its reply, then
 * moves the level and menu for the next build. All of them share the flat `_dialogueTopics` table,
 * where menu `level * 10 + menu` owns `kDialogueChoicesPerMenu` consecutive entries.
 */
#include "dashwick/rooms/room_scene.h"

#include "dashwick/text/strings.h"

#include <cstring>

namespace Velmora {

// Clears the choice lists and every topic entry, so the room must fill `_dialogueTopics` after
// this call.
void DashwickRoomScene::startConversation(uint8 conversation) {
	_conversation = conversation;
	_dialogueLevel = _dialogueMenu = 0;
	dialogueIntroPending = _dialogueFinishing = false;
	_dialogueChoices.clear();
	_dialogueChoiceIds.clear();
	memset(_dialogueTopics, 0, sizeof(_dialogueTopics));
}

// Loops until it finds a menu with at least one line, stepping back one level to menu 0 each time
// a menu comes out empty, and ending the conversation at level 0.
void DashwickRoomScene::buildDialogueChoices() {
	for (;;) {
		_dialogueChoices.clear();
		_dialogueChoiceIds.clear();
		// Computed wide: a level that navigation pushed past the table ends the conversation.
		const uint32 menuIndex = (uint32)_dialogueLevel * 10 + _dialogueMenu;
		if (menuIndex >= kDialogueMenus) {
			finishConversation();
			return;
		}
		bool marked = false;
		for (uint c = 0; c < kDialogueChoicesPerMenu; ++c) {
			// For example, level 2 and menu 3 give menu index 23, whose entries start at `23 *
			// kDialogueChoicesPerMenu`.
			const DashwickDialogueChoice &choice = _dialogueTopics[menuIndex * kDialogueChoicesPerMenu + c];
			if (!choice.available)
				continue;
			const SceneSpeechCue cue = _texts.stageCue(dialogueCue((uint8)c, false), choice.lineVariant);
			const Common::U32String line(cue.textRecord ? _texts.largeTextRecord(cue.textRecord) : Common::String(),
			                             DashwickStrings::codePage(_strings.language()));
			// An available choice whose text record is missing or empty is not offered.
			if (line.empty())
				continue;
			_dialogueChoices.push_back(line);
			// The slot number is kept beside the text so chooseDialogue can find the table entry
			// from the index on screen.
			_dialogueChoiceIds.push_back((uint8)c);
			marked = marked || choice.marker != 255;
		}
		if (!_dialogueChoices.empty()) {
			// A menu without a leave or back choice is answered at once with its first line.
			if (!marked)
				chooseDialogue(0);
			return;
		}
		if (_dialogueLevel == 0) {
			finishConversation();
			return;
		}
		--_dialogueLevel;
		_dialogueMenu = 0;
	}
}

// Ignored while a line is still being spoken, so a click during speech does not pick a choice.
void DashwickRoomScene::chooseDialogue(uint index) {
	if (index >= _dialogueChoiceIds.size() || speaking())
		return;
	const uint8 c = _dialogueChoiceIds[index];
	const uint32 menuIndex = (uint32)_dialogueLevel * 10 + _dialogueMenu;
	if (menuIndex >= kDialogueMenus)
		return;
	DashwickDialogueChoice &choice = _dialogueTopics[menuIndex * kDialogueChoicesPerMenu + c];
	_dialogueChoices.clear();
	_dialogueChoiceIds.clear();
	say(dialogueCue(c, false), choice.lineVariant, false, 0, 0);
	// When the room's reply hook returns true, it takes over, and the reply, the event and the
	// navigation below are all skipped.
	if (handleCustomDialogueReply())
		return;
	if (choice.replyVariant != 255)
		say(dialogueCue(c, true), choice.replyVariant, false, 1, 0);
	// A choice that carries an event is shown only once.
	if (choice.event)
		choice.available = 0;
	handleCustomDialogueChoice(choice.event);
	// Navigation 0 ends after the speech, 1 goes one level down, 2 goes one level up without going
	// below 0, and 4 goes two levels up. For example, level 1 with navigation 4 subtracts MIN(1,
	// 2) = 1 and gives level 0. Any other value keeps the same menu, which is rebuilt.
	switch (choice.navigation) {
	case 0:
		_dialogueFinishing = true;
		break;
	case 1:
		++_dialogueLevel;
		_dialogueMenu = choice.nextMenu;
		break;
	case 2:
		if (_dialogueLevel > 0)
			--_dialogueLevel;
		_dialogueMenu = choice.nextMenu;
		break;
	case 4:
		_dialogueLevel -= MIN<uint8>(_dialogueLevel, 2);
		_dialogueMenu = choice.nextMenu;
		break;
	default:
		break;
	}
}

void DashwickRoomScene::finishConversation() {
	_conversation = 0;
	_dialogueChoices.clear();
	_dialogueChoiceIds.clear();
	// With no follow-up action, the room's own end hook runs instead.
	if (!dialogueFollowUpAction) {
		finishCustomConversation();
		return;
	}
	// The follow-up is deferred to the town or museum logic, then cleared so it runs only once.
	if (inTown())
		deferTownAction(dialogueFollowUpAction);
	else
		deferMuseumAction(dialogueFollowUpAction);
	dialogueFollowUpAction = 0;
}

void DashwickRoomScene::updateConversation() {
	// Returns while speech or an animation is still playing, and while a menu is waiting for a
	// pick.
	if (!_conversation || _animationAction || speaking() || speechBlocking() || !_dialogueChoices.empty())
		return;
	if (dialogueIntroPending) {
		dialogueIntroPending = false;
		runCustomDialogueIntro();
	} else if (_dialogueFinishing) {
		finishConversation();
	} else {
		buildDialogueChoices();
	}
}

} // namespace Velmora
