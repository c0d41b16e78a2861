#include "plugin/state_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The "state" is one int; a snapshot is its 4 bytes. An empty block is refused, as the chunk reader
// refuses one.
struct Owner
{
    int value = 0;
    int restores = 0;
    kelm::plugin::StateHistory history{[this](juce::MemoryBlock& block)
                                       { block.replaceAll(&value, sizeof(value)); },
                                       [this](const juce::MemoryBlock& block)
                                       {
                                           if (block.getSize() != sizeof(int))
                                               return;
                                           ++restores;
                                           std::memcpy(&value, block.getData(), sizeof(int));
                                       }};

    int slotValue() const
    {
        const auto& slot = history.getABSlot();
        return slot.getSize() == sizeof(int) ? *static_cast<const int*>(slot.getData()) : -1;
    }
};

// One step of a sequence: an operation ("push", "undo", "redo", "swap", "copy", or "set N" for an edit) and
// the expected value, list lengths and A/B slot afterwards (-1: empty slot).
struct Step
{
    std::string op;
    int value;
    int undos;
    int redos;
    int slot;
};

void run(const std::vector<Step>& steps)
{
    Owner owner;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step.op);
        if (step.op == "push")
            owner.history.pushUndoState();
        else if (step.op == "undo")
            owner.history.undo();
        else if (step.op == "redo")
            owner.history.redo();
        else if (step.op == "swap")
            owner.history.swapABSettings();
        else if (step.op == "copy")
            owner.history.copyABSettings();
        else
            owner.value = std::stoi(step.op.substr(4));
        EXPECT_EQ(owner.value, step.value);
        EXPECT_EQ(owner.history.getNumUndoStates(), step.undos);
        EXPECT_EQ(owner.history.getNumRedoStates(), step.redos);
        EXPECT_EQ(owner.slotValue(), step.slot);
    }
}

} // namespace

TEST(StateHistory, UndoAndRedo)
{
    run({
        {"undo", 0, 0, 0, -1}, // nothing to undo: nothing happens
        {"redo", 0, 0, 0, -1},
        {"push", 0, 1, 0, -1},
        {"set 5", 5, 1, 0, -1},
        {"undo", 0, 0, 1, -1}, // the edit goes to the redo list
        {"redo", 5, 1, 0, -1},
        {"push", 5, 2, 0, -1},
        {"set 7", 7, 2, 0, -1},
        {"undo", 5, 1, 1, -1},
        {"undo", 0, 0, 2, -1},
        {"undo", 0, 0, 2, -1}, // the list is empty: the redo list keeps its two
        {"redo", 5, 1, 1, -1},
        {"push", 5, 2, 0, -1}, // a new edit forgets what could be redone
        {"redo", 5, 2, 0, -1},
    });
}

TEST(StateHistory, ABSwapAndCopy)
{
    run({
        {"set 3", 3, 0, 0, -1},
        {"swap", 3, 0, 0, 3}, // empty slot: nothing restored, the slot receives the shown settings
        {"set 4", 4, 0, 0, 3},
        {"swap", 3, 0, 0, 4},
        {"swap", 4, 0, 0, 3}, // two swaps return to the first settings
        {"copy", 4, 0, 0, 4},
        {"set 9", 9, 0, 0, 4},
        {"swap", 4, 0, 0, 9},
    });
}

TEST(StateHistory, EmptyListsRestoreNothing)
{
    Owner owner;
    owner.history.undo();
    owner.history.redo();
    EXPECT_EQ(owner.restores, 0);
}
