// The town's and the Hopi village's rules, and the picture films some
// inventory replies become: a full-screen picture with the hero's remark
// over it until the player clicks.

#include "dashwick/rooms/room_scene.h"

#include <array>

namespace Velmora {

namespace {

using Seq = DashwickSequence;

// Speaker index carried by every command of a picture film.
const uint8 kPictureSpeaker = 11;

/** The four commands of a reply's picture film. */
constexpr std::array<Seq::Command, 4> pictureFilm(uint16 image, const char *name, uint16 text, uint8 variant) {
	// Shows the image, speaks the text's variant, waits for a click, then ends.
	return {{{Seq::kShowImage, image, 0, 0, 0, kPictureSpeaker, name},
	         {Seq::kSpeak, text, variant, variant, 1, kPictureSpeaker, nullptr},
	         {Seq::kWaitForClick, 0, 0, 0, 0, kPictureSpeaker, nullptr},
	         {Seq::kEnd, 0, 0, 0, 0, kPictureSpeaker, nullptr}}};
}

const std::array<Seq::Command, 4> kHopiFilm200 = pictureFilm(145, nullptr, 200, 0);
const std::array<Seq::Command, 4> kHopiFilm252 = pictureFilm(146, nullptr, 252, 0);
const std::array<Seq::Command, 4> kHopiFilm254 = pictureFilm(147, nullptr, 254, 0);
const std::array<Seq::Command, 4> kTownFilm209 = pictureFilm(146, nullptr, 209, 0);

} // namespace

void DashwickRoomScene::playBuiltInventoryFilm(uint16 image, const char *name, uint16 text, uint8 variant,
                                               char filmLetter) {
	// The commands are copied into the member _filmCommands, so the pointer given to playFilm
	// refers to storage that outlives this local array.
	const std::array<Seq::Command, 4> film = pictureFilm(image, name, text, variant);
	_filmCommands.clear();
	for (const Seq::Command &command : film)
		_filmCommands.push_back(command);
	playFilm(_filmCommands.data(), filmLetter, false, true);
}

// Only the first resume after a chapter start sets town[0], forces the ambient audio and runs the
// entry sequence.
void DashwickRoomScene::resumeTown() {
	prepareCustomGameplayLoop();
	if (_chapterStarted) {
		_chapterStarted = false;
		_story.town[0] = 1;
		resumeAmbientAudio(true);
		runCustomEntrySequence();
	} else {
		resumeAmbientAudio(false);
	}
}

bool DashwickRoomScene::sayTownInventory(const DashwickInventory::Reply &reply) {
	switch (reply.text) {
	case 200:
		// The town shares reply 200's picture film with the Hopi village.
		return sayHopiInventory(reply);
	case 209:
		playFilm(kTownFilm209.data(), 'F', false, true);
		return true;
	case 219: {
		const uint8 state = _inventory.townStates[1];
		// Variant: a townStates[1] of 2 gives 4; a state of 1 gives 3 when town[82] is set, else
		// 2; any other state uses town[81] as the variant.
		say(219, state == 2 ? 4 : state == 1 ? (_story.town[82] ? 3 : 2) : _story.town[81]);
		return true;
	}
	case 230:
	case 242:
		// With restored content, these replies fall back to the caller's default.
		if (restoredContent)
			return false;
		executeItemAction(1);
		return true;
	case 233:
		if (reply.line != 1 || !_story.town[67])
			return false;
		say(1, 2);
		return true;
	default:
		return false;
	}
}

bool DashwickRoomScene::sayHopiInventory(const DashwickInventory::Reply &reply) {
	switch (reply.text) {
	case 200:
		playFilm(kHopiFilm200.data(), 'G', false, true);
		return true;
	case 252:
		playFilm(kHopiFilm252.data(), 'G', false, true);
		return true;
	case 254:
		playFilm(kHopiFilm254.data(), 'G', false, true);
		return true;
	case 256:
		// Both lines of 256 are queued, first 0 and then 1.
		say(256, 0);
		say(256, 1);
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
