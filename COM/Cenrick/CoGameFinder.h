// CoGameFinder: the process's one game-finder object. Making it loads the
// component's translator (freed when the library unloads). Each method runs
// on a GameFinderCore of its own, built and destroyed within the call.
#pragma once

#include "Cenrick/ICoGameFinder.h"
#include "Cenrick/ICoSupportedGames.h"
#include "com/ClassFactory.h"

class CoGameFinder final : public ICoGameFinder {
public:
    // catalogue: the games catalogue each call works on; null makes it
    // through COM for every call.
    CoGameFinder(com::ModuleCount& module, ICoSupportedGames* catalogue = nullptr);
    ~CoGameFinder();
    // The creation hook: loads the translator from the executable folder.
    static CoGameFinder* Make(com::ModuleCount& module);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return refs_.AddRef(); }
    ULONG Release() override { return refs_.Release(); }

    HRESULT DetectSingleGame(BSTR strGame) override;
    HRESULT DetectAllGames() override;
    HRESULT DetectAllNewGames() override;

private:
    HRESULT DetectAll(bool examineAll);

    com::SingletonRefCount refs_;
    ICoSupportedGames* catalogue_ = nullptr;
};
