#ifndef BACKEND_HEADLESS_HEADLESS_PRESENTER_H
#define BACKEND_HEADLESS_HEADLESS_PRESENTER_H

#include "common/str.h"
#include "gui/dialog.h"
#include "gui/presenter.h"

#include <deque>
#include <vector>

/**
 * Answers host dialogs from a queue of scripted answers (see
 * GUI::DialogAnswer). Each answer is applied to the dialog on screen until it
 * closes; an answer that does not fit it is reported and dropped. With no
 * answer left the dialog gets its default (the default button, or cancel).
 * Every dialog shown is recorded, for tests and unattended runs.
 */
class HeadlessPresenter : public GUI::DialogPresenter {
public:
	struct Shown {
		GUI::Dialog::Kind kind;
		Common::String name;
		/** The answers applied to it, in order ("default" when the queue was empty). */
		std::vector<Common::String> answers;
		int result;
	};

	void present(GUI::Dialog &dialog) override;

	void pushAnswer(const GUI::DialogAnswer &answer) { _answers.push_back(answer); }
	/** Parses and queues; false (nothing queued) with `problem` set for a malformed answer. */
	bool pushAnswer(const Common::String &text, Common::String &problem);
	size_t pendingAnswers() const { return _answers.size(); }
	void clearAnswers() { _answers.clear(); }

	const std::vector<Shown> &shownDialogs() const { return _shown; }
	void clearShownDialogs() { _shown.clear(); }

private:
	std::deque<GUI::DialogAnswer> _answers;
	std::vector<Shown> _shown;
};

#endif
