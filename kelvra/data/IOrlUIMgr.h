// IOrlUIMgr: what the data manager asks of the user-interface manager when
// the data may have changed under the screens (a data transfer from the
// server has ended, or the player's mods were reloaded): the keyed texts,
// and the screens' own data. The UI manager implements it and publishes
// itself here while it lives; with none published the data manager does
// without.
#pragma once

class IOrlUIMgr {
public:
    // Clears the keyed texts and reads them again from the data and mod folders.
    virtual void ReloadKeyTexts() = 0;
    // Has every component of the screens make its surface again from what it
    // shows now.
    virtual void ReloadUIData() = 0;

    // The published UI manager, or null.
    static IOrlUIMgr* Existing() { return s_instance; }
    static void Publish(IOrlUIMgr* manager) { s_instance = manager; }

protected:
    ~IOrlUIMgr() = default;

private:
    static inline IOrlUIMgr* s_instance = nullptr;
};
