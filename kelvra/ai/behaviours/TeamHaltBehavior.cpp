// The fire-team behaviours that stop a team and put it into cover (the hold,
// the team suppress, the scatter from a grenade), the investigation run and
// the wingmen of a player.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "sim/SimHumanState.h"

namespace {

float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// Sets an explicit search radius; the scatter builds its run without this helper and keeps the
// run's own.
RunForCoverBehavior* NewRunForCover(const HvVector3& threat, float radius)
{
    auto* run = new RunForCoverBehavior();
    run->threatPoint = threat;
    run->searchRadius = radius;
    return run;
}

// Accepts null, so the result of a member search or the acting leader can be passed in directly.
bool IsAIHuman(const AISoldierController* m)
{
    return m && m->human && m->human->IsAIControlled();
}

} // namespace

// ---- investigation

void TeamInvestigationBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    // Tested before the setup, so a team already under threat gives up the investigation without
    // its members being disturbed.
    if (team->threatLevel > 0) {
        done = true;
        return;
    }
    if (!started) {
        // A target outside every level ends the investigation before any member's orders are
        // cleared.
        if (!AITeamWorld::Get().FindLevelAt(target)) {
            done = true;
            return;
        }
        subStack->Clear();
        // The walk itself is left to a nested team move on subStack; this behaviour adds only the
        // pace and the grenade.
        auto* move = new TeamLocationBehavior();
        move->target = target;
        subStack->PushFront(move);
        for (AISoldierController* m : team->members) {
            if (!m) continue;
            if (!m->paceLocked) m->pace = 2;
            m->CancelAmbientAnimation();
            m->behaviours->Clear();
        }
        started = true;
        // The nearest armed member is made leader because the leader does the throwing. The nested
        // move reads leaderThrowsFirst while planning and then does not put a point man in his
        // place.
        if (leaderThrowsFirst) {
            if (AISoldierController* thrower = team->FindNearestArmedMember(target, 1))
                team->SetLeader(thrower);
            else
                leaderThrowsFirst = false;
        }
    }
    AISoldierController* leader = team->actingLeader;
    // The nested move must wait while the grenade is on its way: a new plan would clear the
    // leader's stack and the throw with it.
    if (leader && leader->CurrentType() == FragLocationBehavior::kTypeIndex) return;
    if (leaderThrowsFirst) {
        if (leader && leader->IsAvailable() && leader->keptFlag3 && leader->CountAmmo() >= 1) {
            // Compared as squared distances. Closer than the near limit the throw is dropped,
            // between the limits it is made, and beyond the far limit the flag stays up so that
            // the team walks on and the test is repeated on the next update.
            const float d2 = leader->eyePosition.DistanceSquared(target);
            if (d2 < kThrowNear2) {
                leaderThrowsFirst = false;
            } else if (d2 < kThrowFar2) {
                auto* frag = new FragLocationBehavior();
                frag->target = target;
                frag->level = nullptr;
                leader->behaviours->PushFront(frag);
                leaderThrowsFirst = false;
                return;
            }
        } else {
            leaderThrowsFirst = false;
        }
    }
    if (subStack->IsEmpty()) return;
    subStack->UpdateTeam(team);
    if (!subStack->IsEmpty()) return;
    // Puts back the pace raised at the start, again sparing members whose pace is locked.
    for (AISoldierController* m : team->members)
        if (m && !m->paceLocked) m->pace = 1;
    done = true;
}

// ---- hold

bool TeamHoldBehavior::IsValidFor(AIController* controller)
{
    // The hold shares its rule with the team move: it stays valid until the team's player moves
    // away.
    return AIPlayerFollowsOrder(controller);
}

void TeamHoldBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (team->movementROE == kMovementROEAdvanceAtAllCosts) done = true;
    // An advance order ends the hold and empties the members' stacks, so nobody stays behind in
    // the cover that the hold handed out.
    if (!done && team->movementROE == kMovementROEAdvance) {
        done = true;
        for (AISoldierController* m : team->members)
            if (m) m->behaviours->Clear();
        return;
    }
    // Orders go out once. Later updates do no more than watch the movement rule above.
    if (started) return;
    started = true;
    const float now = Now();

    // A suppressor is named only after latest was found to be non-null, and the member loop relies
    // on that when it reads latest without a test. An automatic weapon is preferred; otherwise it
    // is the member nearest the contact, if the AI controls him.
    AISoldierController* suppressor = nullptr;
    const AIContact* latest = nullptr;
    if (!team->autonomous && team->combatROE == kCombatROESuppress && team->CountActiveMembers() > 1) {
        latest = team->GetLatestContact();
        if (latest) {
            suppressor = team->FindAutomaticWeaponMember();
            if (!suppressor) {
                suppressor = team->FindNearestMember(latest->position);
                if (!IsAIHuman(suppressor)) suppressor = nullptr;
            }
        }
    }
    // Probing out of cover is for a team that is not autonomous, has an AI leader, has contacts
    // and is not under the recon rule.
    const bool probe = !team->autonomous && IsAIHuman(team->actingLeader) && team->combatROE != kCombatROERecon &&
                       !team->contacts.empty();

    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        if (takeCover) {
            // Starting from the member's own position gives p a value even when the contact search
            // returns nothing.
            HvVector3 p = m->eyePosition;
            if (m == suppressor) {
                p = latest->position;
            } else if (!team->contacts.empty()) {
                if (const AIContact* c = team->FindNearestContact(m->eyePosition, true)) p = c->position;
            } else {
                team->GetInvestigationPoint(p);
            }
            if (probe) {
                // The pushes run in reverse of the order of action. A member with everything fires
                // first, then runs for cover, then watches for a short time, and last probes
                // forward; about half the members get the probe.
                if (g_HvRandom.RangeFloat(0.0f, 1.0f) > 0.5f) {
                    auto* pr = new ProbeBehavior();
                    pr->target = p;
                    pr->probeDistance = kProbeDistance;
                    m->behaviours->PushFront(pr);
                }
                if (auto* cover = AINewCoverArea(OpenFightBehavior::ThreatPoint(team, m), HvVector3(1, 0, 0), kArc)) {
                    // Counted from the moment of the order, not from the end of the run. The
                    // deadline is what lets the probe beneath have its turn.
                    cover->endTime = now + g_HvRandom.RangeFloat(1.0f, 3.0f);
                    m->behaviours->PushFront(cover);
                }
            }
            m->behaviours->PushFront(NewRunForCover(p, kCoverRadius));
            // The suppressor without a clear line to the contact simply runs for cover like the
            // others.
            if (m == suppressor && m->IsLineOfFireClear(latest->position, 3.14159265f / 6.0f)) {
                auto* s = new SuppressBehavior();
                s->mode = 1;
                s->targetPoint = p;
                s->endTime = now + g_HvRandom.RangeFloat(3.0f, 7.0f);
                m->behaviours->PushFront(s);
            }
        }
        // Makes the member's present place his goal, replacing the one an earlier move left. This
        // happens whether or not the hold takes cover.
        m->goalPoint = m->eyePosition;
        m->closestGoalApproach = 998001.0f;
    }
}

// ---- team suppress

void TeamSuppressBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    // Without contacts the phases stand still, and nothing in this method sets done to true.
    if (team->contacts.empty()) return;
    if (phase == 0) {
        team->followUpEngagement = true;
        phase = 1;
        for (AISoldierController* m : team->members) {
            if (!m || !m->IsAvailable()) continue;
            m->behaviours->Clear();
            // A member without a contact is left with an empty stack and gets a point to watch in
            // the next phase.
            if (const AIContact* c = team->FindNearestContact(m->eyePosition, false))
                m->behaviours->PushFront(NewRunForCover(c->position, kCoverRadius));
        }
        return;
    }
    if (phase != 1) return;
    // Runs again on each update of phase 1, so members take up their watch one by one as their
    // runs end.
    for (AISoldierController* m : team->members)
        if (m && m->IsAvailable() && m->behaviours->IsEmpty())
            if (auto* cover = AINewCoverArea(OpenFightBehavior::ThreatPoint(team, m), HvVector3(1, 0, 0), kArc))
                m->behaviours->PushFront(cover);
    // Once nobody is running or suppressing, phase 2 stops all further orders from here.
    if (OpenFightBehavior::NobodyReacting(team)) phase = 2;
}

// ---- scatter

void ScatterBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (!started) {
        started = true;
        for (AISoldierController* m : team->members) {
            // Players, non-combatants and unavailable members are passed over and keep what they
            // were doing.
            if (!m || !m->IsAvailable() || !IsAIHuman(m) || m->IsNonCombatant()) continue;
            m->behaviours->Clear();
            // Two different points are in play: the member first runs from dangerPoint, pushed
            // last and so in front, and then watches watchPoint.
            if (auto* cover = AINewCoverArea(watchPoint, HvVector3(1, 0, 0), kArc)) {
                cover->automaticStance = false;
                m->behaviours->PushFront(cover);
            }
            auto* run = new RunForCoverBehavior();
            run->threatPoint = dangerPoint;
            m->behaviours->PushFront(run);
        }
    }
    // Checked on the first update too, and against an absolute time. The members' stacks are not
    // cleared at the end, so runs and watches outlive the scatter.
    if (Now() > endTime) done = true;
}

// ---- wingman

namespace {

// Idle, following and covering members are free to react to a shot or an aim. One on a probe
// counts as busy, so a repeated event does not restart his move.
bool IsFollowerBusy(const AISoldierController* m)
{
    if (m->behaviours->IsEmpty()) return false;
    const int32_t t = m->CurrentType();
    return t != MoveInFormationBehavior::kTypeIndex && t != CoverAreaBehavior::kTypeIndex;
}

// A zero vector comes back unchanged, which avoids the division by zero; dot products with it are
// then 0.
HvVector3 Unit(const HvVector3& v)
{
    const float l2 = v.LengthSquared();
    return l2 > 0.0f ? v * (1.0f / std::sqrt(l2)) : v;
}

} // namespace

AISoldierController* TeamWingmanBehavior::FindPlayer(AIFireTeamController* team)
{
    AISoldierController* player = nullptr;
    // The loop does not stop at a match, so with two living players the later one in members is
    // followed.
    for (AISoldierController* m : team->members)
        if (m && m->human && !m->human->IsAIControlled() && !m->human->IsDestroyed()) player = m;
    return player;
}

// One available follower in another level or out of range is enough for false. With fewer than two
// active members there is nobody to gather.
bool TeamWingmanBehavior::IsGathered(AIFireTeamController* team, AISoldierController* player) const
{
    if (team->CountActiveMembers() < 2) return false;
    for (AISoldierController* m : team->members) {
        if (!m || m == player || !m->IsAvailable()) continue;
        if (m->level != player->level || m->eyePosition.DistanceSquared(player->eyePosition) > kGathered2) return false;
    }
    return true;
}

bool TeamWingmanBehavior::HasPlayerMoved(AISoldierController* player) const
{
    // A change of level counts as moving however short the step was.
    return player->level != lastPlayerLevel || player->eyePosition.DistanceSquared(lastPlayerPosition) > kMoved2;
}

void TeamWingmanBehavior::StartFollow(AIFireTeamController* team, AISoldierController* player)
{
    // Under a hold rule phase and playerId stay as they are, so UpdateTeam tries again as long as
    // its reason lasts.
    if (team->movementROE == kMovementROEHold) return;
    player->formationSlot = 0;
    // Slots are handed out without gaps in member order, the player holding 0. If the player is
    // second of four, the first member gets 1, the third 2 and the fourth 3.
    uint32_t slot = 1;
    for (AISoldierController* m : team->members) {
        if (!m) continue;
        // Comes before the filter on purpose of effect: the player and unavailable members lose
        // their old orders as well, though they get no follow order.
        m->behaviours->Clear();
        if (m == player || !m->human || m->human->IsDestroyed() || !m->IsAvailable()) continue;
        if (MoveInFormationBehavior* follow = AINewFollow(player)) m->behaviours->PushFront(follow);
        m->formationSlot = slot++;
        m->lookActive = false;
    }
    phase = 1;
    // Restarts the count of standing time, so the reactions to shots and aim are held off again
    // until the player has stood still long enough.
    stillTime = 0.0f;
    playerId = int32_t(player->humanId);
}

// Phase 0 starts the following, 1 follows and adds up standing time, 2 holds the sectors or a
// freeze, 3 covers the shooter's aim and 4 faces an attacker. Phases 2 to 4 fall back to following
// when the player moves. The phases 3 and 4 are set by the event methods further down, not here.
void TeamWingmanBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed)
{
    AISoldierController* player = FindPlayer(team);
    // Without a living player the behaviour ends and leaves the team something else: a hold if the
    // rule says so, cover at a mount if a member has one, otherwise forward cover.
    done = player == nullptr;
    if (!player) {
        AITeamWorld& world = AITeamWorld::Get();
        bool mounted = false;
        HvVector3 mountPosition, mountDirection;
        for (AISoldierController* m : team->members) {
            if (!m) continue;
            m->behaviours->Clear();
            // The first mount found is kept because the test on mounted comes first; the loop
            // still runs on, as every member has to be cleared.
            if (!mounted && world.GetMount(m->humanId, mountPosition, mountDirection)) mounted = true;
        }
        if (team->movementROE == kMovementROEHold) {
            // If a hold already lies beneath, it takes over when this behaviour ends, so a second
            // one is not pushed.
            if (next && next->typeIndex == TeamHoldBehavior::kTypeIndex) return;
            pushed = new TeamHoldBehavior();
            return;
        }
        if (mounted) {
            auto* cover = new TeamCoverBehavior();
            cover->position = mountPosition;
            cover->positionGiven = true;
            cover->direction = mountDirection;
            cover->spread = kMountSpread;
            pushed = cover;
            return;
        }
        team->AssignForwardCover();
        return;
    }
    team->SetLeader(player);
    if (team->CountActiveMembers() >= 1 && player->human) {
        const int32_t stance = player->human->GetStance();
        for (AISoldierController* m : team->members)
            if (m && m != player && m->IsAvailable()) m->SetWantedStance(stance, g_HvRandom.RangeFloat(0.25f, 0.75f));
    }
    // A different player, or a follower with nothing left to do, sends the team back to phase 0,
    // and the switch below acts on it in this same update.
    if (playerId != int32_t(player->humanId)) {
        phase = 0;
    } else {
        for (AISoldierController* m : team->members)
            if (m && m != player && m->IsAvailable() && m->behaviours->IsEmpty()) phase = 0;
    }
    const HvVector3 p = player->eyePosition;
    switch (phase) {
    case 0:
        StartFollow(team, player);
        lastPlayerPosition = p;
        lastPlayerLevel = player->level;
        break;
    case 1: {
        // In phase 1 the last position is rewritten on each update, so this compares the player's
        // step since the previous update. Only updates that pass both tests add to stillTime.
        if (IsGathered(team, player) && p.DistanceSquared(lastPlayerPosition) < kStill2) {
            const HvClock* c = HvClock::Existing();
            stillTime += c ? c->frameTime : 0.0f;
            if (stillTime > kHoldAfter) {
                team->AssignCoverSectors(true);
                phase = 2;
            }
        }
        // After the step to phase 2 this stays fixed, and HasPlayerMoved then measures from the
        // place where the player stopped.
        lastPlayerPosition = p;
        lastPlayerLevel = player->level;
        break;
    }
    case 2:
    case 3:
        if (HasPlayerMoved(player) || !IsGathered(team, player)) StartFollow(team, player);
        break;
    case 4:
        // Does not test the gathering, unlike phases 2 and 3: the followers were sent out toward
        // the attacker, and being spread would call them straight back.
        if (HasPlayerMoved(player)) StartFollow(team, player);
        break;
    default: break;
    }
}

void TeamWingmanBehavior::CoverAgainstAttacker(AIFireTeamController* team, AISoldierController* player,
                                               uint32_t attackerId)
{
    AITeamWorld& world = AITeamWorld::Get();
    if (!player || !world.IsHuman(attackerId) || !world.IsOutdoor(player->level)) return;
    // While following, the team ignores the shot until the player has stood still for
    // kReactAfterStill.
    if (phase == 1 && stillTime < kReactAfterStill) return;
    const float now = Now();
    if (now - lastShotCoverTime < 1.0f) return;
    // Stamped before the attacker is looked up, so a failed lookup also uses up the one second
    // between reactions.
    lastShotCoverTime = now;
    AISoldierController* attacker = OrlAIMgr::GetInstance()->GetSoldierController(attackerId);
    if (!attacker) return;
    const HvVector3 t = attacker->eyePosition;
    bool moved = false;
    for (AISoldierController* m : team->members) {
        if (!m || m == player || !m->IsAvailable() || IsFollowerBusy(m)) continue;
        const HvVector3 toPlayer = player->eyePosition - m->eyePosition;
        const HvVector3 u = Unit(toPlayer);
        const HvVector3 v = Unit(t - m->eyePosition);
        const float l = std::sqrt(toPlayer.LengthSquared());
        float distance;
        // A positive product means the follower is behind the player as seen from the attacker, so
        // he must cover the gap as well. With a gap of 4 he goes kAttackerBase + 4; one already in
        // front by 4 goes kAttackerBase - 4, which puts both about level.
        if (u.x * v.x + u.y * v.y + u.z * v.z > 0.0f) {
            distance = kAttackerBase + l;
        } else {
            // Already far enough forward, so he keeps his present behaviour.
            if (l >= kAttackerBase) continue;
            distance = kAttackerBase - l;
        }
        if (!(distance > 0.5f)) continue;
        m->behaviours->Clear();
        if (auto* cover = AINewCoverArea(t, HvVector3(1, 0, 0), kArc)) m->behaviours->PushFront(cover);
        auto* probe = new ProbeBehavior();
        probe->target = t;
        probe->probeDistance = distance;
        m->behaviours->PushFront(probe);
        moved = true;
    }
    // If no follower was sent, the phase stays and the normal following rules go on.
    if (moved) phase = 4;
}

void TeamWingmanBehavior::CoverShooterAim(AIFireTeamController* team, AISoldierController* shooter)
{
    if (!shooter || !shooter->human) return;
    if (phase == 1 && stillTime < kReactAfterStill) return;
    const float now = Now();
    if (now - lastAimCoverTime < 1.0f) return;
    lastAimCoverTime = now;
    IAISoldierHuman* human = shooter->human;
    const HvVector3 e = human->GetAimPoint();
    const SimHumanState* state = human->GetState();
    const HvVector3 f = state ? state->facing : human->GetBodyForward();
    // Horizontal and square to the aim: a facing of (1, 0, 0) gives (0, 1, 0). Its product with an
    // offset tells how far a member stands to the side.
    const HvVector3 s = Unit(HvVector3(-f.y, f.x, 0.0f));
    // The muzzle of a held firearm, else the aim point.
    const int32_t slot = human->IsHoldingItem() ? human->GetHeldSlot() : IAISoldierHuman::kNoSlot;
    const bool firearm = slot != IAISoldierHuman::kNoSlot && human->GetItem(slot).IsFirearm();
    AITeamWorld& world = AITeamWorld::Get();
    AITeamWorld::RayView view;
    if (!world.CastViewRay(shooter->humanId, firearm ? human->GetMuzzlePosition() : e, f, kAimCoverDistance, view))
        return;
    bool open = view.outdoor;
    // Without a hit, the watch points lie at the full distance. A hit outdoors pulls them in, and
    // one that is too near or in another room also stops the members from moving up.
    float d = kAimCoverDistance;
    if (open && view.hit) {
        d = view.distance;
        if (d < kAimViewBlocked || view.otherRoom) open = false;
    }
    for (AISoldierController* m : team->members) {
        if (!m || m == shooter || !m->IsAvailable() || IsFollowerBusy(m)) continue;
        const HvVector3 r = e - m->eyePosition;
        // How far the member is behind the aim point along the aim. With the aim point at the
        // origin, facing +x, and a member at (-5, 3, 0), a is 5 and the side offset 3, so he moves
        // up 5. At (-5, 0.5, 0) he is too close to the line of aim and only covers.
        const float a = f.x * r.x + f.y * r.y + f.z * r.z;
        const HvVector3 w = m->eyePosition + f * d;
        if (open && a > 1.0f && std::fabs(s.x * r.x + s.y * r.y + s.z * r.z) > 1.0f) {
            m->behaviours->Clear();
            if (auto* cover = AINewCoverArea(w, f, kArc)) m->behaviours->PushFront(cover);
            // Level with the shooter, on the floor and on a level.
            HvVector3 q = m->eyePosition + f * a;
            // The cover has been pushed by now, so a member with no floor to move to still
            // watches; he just does not advance.
            if (!world.DropToFloor(q)) continue;
            HvVector3 k = q;
            if (!m->human || !m->human->ClampPointToLevel(k)) continue;
            // If the clamp shifted the point, the floor height found earlier belongs to another
            // spot, so the drop is repeated from high above the clamped one.
            if (std::fabs(k.x - q.x) > 1e-6f || std::fabs(k.y - q.y) > 1e-6f || std::fabs(k.z - q.z) > 1e-6f) {
                q = k + HvVector3(0.0f, 0.0f, 1000.0f);
                if (!world.DropToFloor(q)) continue;
            }
            auto* probe = new ProbeBehavior();
            probe->target = q;
            probe->probeDistance = a;
            m->behaviours->PushFront(probe);
        } else if (m->CurrentType() == CoverAreaBehavior::kTypeIndex) {
            // A member already on watch is only turned to the new direction, keeping his present
            // cover record.
            static_cast<CoverAreaBehavior*>(m->CurrentBehaviour())->SetWatchDirection(m, f);
        } else {
            m->behaviours->Clear();
            if (auto* cover = AINewCoverArea(w, f, kArc)) m->behaviours->PushFront(cover);
        }
    }
    // Set even if no member got a new order. UpdateTeam returns to following when the player moves
    // or the group is no longer gathered.
    phase = 3;
}

// Goes straight to the holding phase without handing out sectors. The stored position becomes the
// mark from which the player's next movement is measured.
void TeamWingmanBehavior::FreezeAtPlayer(AIFireTeamController* team)
{
    phase = 2;
    for (AISoldierController* m : team->members)
        if (m && m->human && !m->human->IsAIControlled() && !m->human->IsDestroyed()) {
            lastPlayerPosition = m->eyePosition;
            lastPlayerLevel = m->level;
            return;
        }
}
