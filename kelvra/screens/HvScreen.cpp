/*
 * Ties a page's map, model and cursor to its visibility and surfaces, and turns the basic clicks
 * into messages. Load stores the map name and Activate derives the file and room-part names from
 * it, so both must run before AcquireMap or AcquireViewModel can fetch the right thing. The map
 * source and its one view are shared by the screens, which is why a screen writes its own map and
 * room into the view again when shown. Hiding, releasing surfaces and destruction give both
 * holdings back; the pointers are then null, so a repeated release does nothing.
 */
#include "screens/HvScreen.h"

#include <cfloat>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/OrlUIMgr.h"
#include "ui/game/UIView3D.h"
#include "ui/components/HvUIDraw.h"
#include "scene/rooms/HvScene.h"

namespace {
IHvScreenMaps* g_maps = nullptr;

HvString Narrow(const HvWString& w) { return w.ToHvString(); }
} // namespace

void HvScreen::InstallMaps(IHvScreenMaps* maps) { g_maps = maps; }
IHvScreenMaps* HvScreen::GetMaps() { return g_maps; }

HvScreen::HvScreen() = default;

HvScreen::~HvScreen()
{
    ReleaseMap();
    ReleaseViewModel();
}

void HvScreen::PostToLocal(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
        mgr->PostAndRelease(m);
    else
        m->Release();
}

void HvScreen::PostToServer(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipientsRelation2(1);
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
        mgr->PostAndRelease(m);
    else
        m->Release();
}

void HvScreen::SetCursorVisible(bool visible)
{
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->SetCursorShown(visible);
}

HvComponent* HvScreen::ClickedComponent(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1) return nullptr;
    // Only a component of the tree is taken: the parameter is a local pointer.
    return dynamic_cast<HvComponent*>(message->GetParam(0));
}

// A component's own name comes first; failing that, parameter 0 is read as text, so a message
// carrying a plain string acts like a click on a child of that name.
HvWString HvScreen::ClickedName(HvGameMessage* message)
{
    if (HvComponent* c = ClickedComponent(message)) return c->name;
    if (message && message->GetParamCount() >= 1 && message->GetParam(0)) {
        if (const char16_t* s = message->GetParam(0)->AsUIStr()) return HvWString(s);
    }
    return HvWString();
}

HvComponent* HvScreen::FindChild(const char* childName) const
{
    HvComponent* c = FindComponent(childName);
    if (!c) HvLog::Line("HvScreen::Activate() [", name, "] has no child [", childName, "]");
    return c;
}

HvComponent* HvScreen::FindNestedChild(const char* boxName, const char* childName) const
{
    HvComponent* c = FindNestedComponent(HvWString(boxName), HvWString(childName));
    if (!c) HvLog::Line("HvScreen::Activate() [", name, "] has no child [", boxName, "/", childName, "]");
    return c;
}

bool HvScreen::ControlsDue()
{
    const uint64_t now = HvContainer::TreeGeneration();
    // A true answer also stores the generation, so a second call on the same tree answers false:
    // ask once per activation and do all the lookups then.
    if (controlsGeneration_ == now) return false;
    controlsGeneration_ = now;
    return true;
}

void HvScreen::Activate()
{
    HvContainer::Activate();
    // Without a name both derived strings stay as they were, empty on a new screen, and
    // AcquireViewModel takes an empty file name as nothing to fetch.
    if (pdaName_.Length() == 0) return;
    const HvString narrow = Narrow(pdaName_);
    pdaMapFile_ = narrow + ".map";
    pdaRoomPart_ = narrow + "room0";
}

void HvScreen::ReleaseSurface()
{
    HvContainer::ReleaseSurface();
    ReleaseMap();
    ReleaseViewModel();
}

void HvScreen::RestoreSurface()
{
    HvContainer::RestoreSurface();
    AcquireMap();
    // The 3-D view's room is held only while its screen shows: a standalone
    // map read at start-up, before the first mission's, left that mission's
    // soldiers with no floor under them.
    if (IsVisible()) AcquireViewModel();
}

void HvScreen::AcquireViewModel()
{
    // A screen holds at most one reference: a model already held is not acquired again, which
    // keeps the single ReleaseModel call in balance.
    if (viewModel_ || pdaMapFile_.Length() == 0) return;
    if (OrlUIDataMgr* ui = OrlUIDataMgr::Existing()) viewModel_ = ui->AcquireModel(pdaMapFile_);
}

void HvScreen::ReleaseViewModel()
{
    if (!viewModel_) return;
    if (OrlUIDataMgr* ui = OrlUIDataMgr::Existing()) ui->ReleaseModel(viewModel_);
    viewModel_ = nullptr;
}

bool HvScreen::SetUpView()
{
    OrlUIDataMgr* ui = OrlUIDataMgr::Existing();
    UIView3D* view = ui ? ui->GetUIView() : nullptr;
    if (!view || !viewModel_) return false;
    view->model = viewModel_;
    HvRoom* room = viewModel_->FindObjectWithPart(pdaRoomPart_);
    if (!room && viewModel_->scene && viewModel_->scene->rooms.Count() > 0) room = viewModel_->scene->rooms[0];
    // The room may be null here, when no object has the part and the scene is absent or has no
    // rooms. The result is still true, as it tells only that a model was set.
    view->startRoom = room;
    return true;
}

void HvScreen::UpdateChildrenAroundView(bool showView)
{
    // A child's update may reorder the z order, so walk a copy.
    const std::vector<uint8_t> order = zOrder_;
    for (size_t k = 0; k < order.size(); ++k) {
        const uint8_t i = order[k];
        // The copied order can name an index the child list no longer has after an earlier update,
        // hence the range check.
        if (i < children_.size() && children_[i]->IsVisible()) children_[i]->Update();
        // Position 0 counts even when that child is hidden, so the 3-D view is still drawn; an
        // empty order draws none. SetUpView runs on each pass because other screens write to the
        // same view.
        if (k == 0 && showView && SetUpView()) {
            // The scene sets its own states; the surfaces after it ask again.
            HvUIDraw::PutBack();
            // No null checks are needed: SetUpView answers true only when both the manager and its
            // view exist.
            OrlUIDataMgr::Existing()->GetUIView()->Render();
        }
    }
}

void HvScreen::AcquireMap()
{
    if (pdaName_.Length() == 0) return;
    // Only the first call raises the map's count; the room is selected on every call, since
    // another screen may have changed the view meanwhile.
    if (!pdaMap_ && g_maps) pdaMap_ = g_maps->AcquireMap(pdaMapFile_);
    if (pdaMap_) SelectMapRoom();
}

void HvScreen::SelectMapRoom()
{
    if (!pdaMap_ || !g_maps) return;
    UIMapView* view = g_maps->GetMapView();
    if (!view) return;
    view->currentMap = pdaMap_;
    const int32_t room = pdaMap_->FindRoomWithPart(pdaRoomPart_);
    // A map without the part answers -1 and is shown from room 0.
    view->currentRoom = room >= 0 ? room : 0;
}

void HvScreen::ReleaseMap()
{
    if (!pdaMap_) return;
    if (g_maps) g_maps->ReleaseMap(pdaMap_);
    pdaMap_ = nullptr;
}

void HvScreen::SetVisible(bool visible)
{
    // An unchanged state returns before the cursor flag is touched, so hiding a screen already
    // hidden cannot take the cursor from the one showing.
    if (visible == IsVisible()) return;
    HvContainer::SetVisible(visible);
    SetCursorVisible(visible);
    if (visible) {
        AcquireViewModel();
        SetUpView();
        AcquireMap();
        if (pdaMap_) {
            SelectMapRoom();
            // Duration 0 spread by length gives length / total * 0, so the keys of a route with
            // several points all fall at time 0.
            ShowRoute(Narrow(pdaName_), 0, 0, false, false, false);
        }
    } else {
        ReleaseMap();
        ReleaseViewModel();
    }
}

void HvScreen::Update()
{
    if (pdaMap_ && g_maps) g_maps->UpdateView();
    // The UI's surfaces are drawn pre-transformed: the interface camera has
    // nothing to apply here.
    HvContainer::Update();
}

void HvScreen::Render()
{
    // Names the HvComponent version outright, so the container level is passed over.
    if (IsVisible()) HvComponent::Render();
}

bool HvScreen::Load(HvUILoad& load)
{
    core::ByteReader& in = load.in;
    const uint32_t textId = in.U32();
    const uint32_t count = in.U32();
    if (!in.Ok()) return load.Refuse("short screen record");
    // The count is checked before it sizes the buffer, so a damaged record can neither force a
    // huge allocation nor read past the end.
    if (count > kMaxNameBytes || count > in.Remaining()) return load.Refuse("screen map name past the end");
    // The extra element stays zero and ends the text: a 5-character name takes 6.
    std::vector<char16_t> wide(count + 1, u'\0');
    for (uint32_t i = 0; i < count; ++i) wide[i] = static_cast<char16_t>(in.U8());
    pdaTextId_ = textId;
    pdaName_ = HvWString(wide.data());
    if (textId != kNoTextId) {
        if (HvStrMgr* strings = HvStrMgr::Get()) pdaName_ = strings->GetText(textId);
    }
    // The reader now stands just past the name, where the container record begins, so this call
    // has to come last.
    return HvContainer::Load(load);
}

void HvScreen::Back()
{
    if (!opener || !opener->parent) return;
    // Copied first, so that nothing reads the opener after Close.
    const HvWString openerName = opener->name;
    Close();
    OpenScreen(openerName, true);
}

void HvScreen::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgClicked:
        if (ClickedName(message) == HvWString("PDA_CENTER")) {
            if (HvGameMessage* m = HvGameMessage::Create(kMsgMenuKey)) {
                m->AddParam(HvBool::Create(false));
                PostToLocal(m);
            }
        }
        // A click on any other child ends here and does not reach the container; a page that wants
        // it must take it before calling this handler.
        return;
    case kMsgAccept:
        Accept();
        return;
    case kMsgBack:
        Back();
        return;
    default:
        HvContainer::HandleGameMessage(message);
        return;
    }
}

// Collects the numbered points up to the first gap, gives each a time and restarts the shared view
// on them. With no point or a single one it returns before the playback fields are set; a single
// one sets the marker.
void HvScreen::ShowRoute(const HvString& routeName, float duration, float startOffset, bool persistent,
                         bool reverse, bool bySpeed)
{
    UIMapView* view = g_maps ? g_maps->GetMapView() : nullptr;
    if (!view || !pdaMap_) return;
    std::vector<HvVector3> positions;
    std::vector<HvColor> colours;
    for (int32_t i = 0; i < kMaxRoutePoints; ++i) {
        HvVector3 p;
        HvColor c;
        if (!pdaMap_->FindPoint(routeName + HvWString::FromInt(i).ToHvString(), p, c)) break;
        positions.push_back(p);
        colours.push_back(c);
    }
    const size_t n = positions.size();
    view->routePositions.resize(n);
    view->routeColours.resize(n);
    if (n == 0) return;
    if (n == 1) {
        view->markerPosition = positions[0];
        view->markerColour = colours[0];
        return;
    }
    // The first key is at time 0, so UpdateTimeRange brings this down to 0.
    view->startTime = FLT_MAX;
    view->endTime = FLT_MIN;
    std::vector<float> lengths(n - 1);
    float total = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const float dx = positions[i + 1].x - positions[i].x, dy = positions[i + 1].y - positions[i].y,
                    dz = positions[i + 1].z - positions[i].z;
        lengths[i] = HvFastSqrt(dx * dx + dy * dy + dz * dz);
        total += lengths[i];
    }
    float t = 0;
    for (size_t i = 0; i < n; ++i) {
        view->routePositions[i] = {t, positions[i]};
        view->routeColours[i] = {t, colours[i]};
        if (i + 1 < n) {
            // By speed, duration is a speed: lengths 30 and 10 at 5 give keys at 0, 6 and 8.
            // Otherwise it is the whole time, shared out by length: the same lengths over 8 give
            // 30 / 40 * 8 = 6, then 8.
            if (bySpeed)
                t += duration != 0 ? lengths[i] / duration : 0;
            else
                t += total > 0 ? lengths[i] / total * duration : 0;
        }
    }
    view->UpdateTimeRange(view->routePositions);
    view->UpdateTimeRange(view->routeColours);
    view->reverse = reverse;
    view->active = true;
    view->started = false;
    view->currentTime = view->startTime;
    HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    // By speed the offset is a fraction of the route: with end time 8 and offset 0.25 the stamp
    // lies 2 before now. Otherwise the offset is subtracted as a time.
    view->playbackStamp = now - (bySpeed ? view->endTime * startOffset : startOffset);
    view->durationLimit = persistent ? FLT_MAX : duration;
    view->persistent = persistent;
}

bool HvScreen::TakeClick(HvGameMessage* message, HvComponent*& child, HvWString& name, uint16_t ignored)
{
    if (!message) return false;
    const uint16_t id = message->GetId();
    // The default 0 ignores nothing.
    if (ignored != 0 && id == ignored) return false;
    if (id != kMsgClicked) {
        // The qualified call is essential: a virtual one would re-enter the page's own handler,
        // which called this method, without end.
        HvScreen::HandleGameMessage(message);
        return false;
    }
    // May be null although true is returned, when the message carries text instead of a component;
    // the name is then the part to rely on.
    child = ClickedComponent(message);
    name = ClickedName(message);
    return true;
}
