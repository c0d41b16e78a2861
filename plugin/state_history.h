// Undo, redo and the A/B slot over state snapshots. A snapshot is a complete state chunk; the owner says how
// to take one of the current state and how to restore one. Snapshots are kept whole and the lists are never
// trimmed. Not thread-safe: the owner serialises calls with every other whole-state change.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kelm::plugin
{

class StateHistory
{
  public:
    // Writes the current state into the block, replacing its content.
    using Capture = std::function<void(juce::MemoryBlock&)>;
    // Applies a stored state (whose acceptance is not examined).
    using Restore = std::function<void(const juce::MemoryBlock&)>;

    StateHistory(Capture capture, Restore restore);

    // Remembers the current state for undo and forgets everything that could be redone.
    void pushUndoState();
    // Moves back one step (the current state goes to the redo list); nothing when there is nothing to undo.
    void undo();
    // The mirror image of undo.
    void redo();
    // The shown settings and the stored ones change places. With an empty slot nothing is restored (an empty
    // chunk is refused) and the slot receives the current state.
    void swapABSettings();
    // The slot receives the current state.
    void copyABSettings();

    int getNumUndoStates() const { return undoList.size(); }
    int getNumRedoStates() const { return redoList.size(); }
    const juce::MemoryBlock& getABSlot() const { return abSlot; }

  private:
    juce::MemoryBlock snapshot() const;

    Capture capture;
    Restore restore;
    juce::Array<juce::MemoryBlock> undoList;
    juce::Array<juce::MemoryBlock> redoList;
    juce::MemoryBlock abSlot;
};

} // namespace kelm::plugin
