/*
 * Moves whole-state snapshots between two stacks, newest last, and one slot, using the owner's
 * callbacks. Undo, redo and swap capture the present state before they restore another, since
 * restoring overwrites it.
 */
#include "plugin/state_history.h"

namespace kelm::plugin
{

StateHistory::StateHistory(Capture captureState, Restore restoreState)
    : capture(std::move(captureState)), restore(std::move(restoreState))
{
}

juce::MemoryBlock StateHistory::snapshot() const
{
    juce::MemoryBlock block;
    capture(block);
    return block;
}

void StateHistory::pushUndoState()
{
    undoList.add(snapshot());
    redoList.clear();
}

void StateHistory::undo()
{
    if (undoList.isEmpty())
        return;
    // With two undo entries and no redo entry, one call leaves one of each.
    redoList.add(snapshot());
    const auto previous = undoList.getLast();
    restore(previous);
    undoList.removeLast();
}

void StateHistory::redo()
{
    if (redoList.isEmpty())
        return;
    undoList.add(snapshot());
    const auto next = redoList.getLast();
    restore(next);
    redoList.removeLast();
}

void StateHistory::swapABSettings()
{
    auto shown = snapshot();
    restore(abSlot);
    abSlot = std::move(shown);
}

void StateHistory::copyABSettings()
{
    capture(abSlot);
}

} // namespace kelm::plugin
