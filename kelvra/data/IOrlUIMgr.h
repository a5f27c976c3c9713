// IOrlUIMgr: what the data manager asks of the user-interface manager when a
// data transfer from the server has ended (the mods, and with them the keyed
// texts, may have changed). The UI manager implements it and publishes itself
// here while it lives; with none published the data manager does without.
#pragma once

class IOrlUIMgr {
public:
    // Clears the keyed texts and reads them again from the data and mod folders.
    virtual void ReloadKeyTexts() = 0;

    // The published UI manager, or null.
    static IOrlUIMgr* Existing() { return s_instance; }
    static void Publish(IOrlUIMgr* manager) { s_instance = manager; }

protected:
    ~IOrlUIMgr() = default;

private:
    static inline IOrlUIMgr* s_instance = nullptr;
};
