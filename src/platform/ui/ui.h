#pragma once
// The user-facing services that procedures call and tests answer: message boxes, the name
// prompt and showing a saved workbook. Windows are Qt classes of their own; everything a
// headless procedure needs from the user goes through here.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::ui {

class Services {
public:
    virtual ~Services() = default;
    // A message box with its text alone and OK.
    virtual void message(const std::string& text) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool ask_yes_no(const std::string& text) = 0;
    // A text input box with a prompt, a title and an editable default; Cancel gives "".
    virtual std::string prompt(const std::string& prompt_text, const std::string& title,
                               const std::string& default_text) = 0;
    // Hands a saved workbook to the desktop's handler.
    virtual void show_workbook(const std::filesystem::path& file) = 0;
};

// Answers from a script and records what was asked; for tests and headless runs.
class ScriptedServices : public Services {
public:
    struct Event {
        enum class Kind { Message, Question, Prompt, Show } kind;
        std::string text;  // message or question text, prompt text, or the shown path
        std::string title;
        std::string default_text;
    };

    std::deque<bool> yes_no_answers;         // an empty queue answers No
    std::deque<std::string> prompt_answers;  // an empty queue answers Cancel ("")
    bool accept_prompt_defaults = false;     // with an empty queue, answer the default instead

    std::vector<Event> events;

    void message(const std::string& text) override;
    bool ask_yes_no(const std::string& text) override;
    std::string prompt(const std::string& prompt_text, const std::string& title,
                       const std::string& default_text) override;
    void show_workbook(const std::filesystem::path& file) override;

    std::vector<std::string> messages() const;
    std::vector<std::filesystem::path> shown() const;
};

}  // namespace platform::ui
