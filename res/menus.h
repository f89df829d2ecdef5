// Menu 128 and accelerator table 128 of the main frame.
#pragma once

#include <span>

#include <QKeyCombination>

struct MenuItemResource {
    int id;           // 0: separator
    const char* text; // UTF-8, '&' marks the mnemonic
};

struct MenuPopupResource {
    const char* text;
    std::span<const MenuItemResource> items;
};

struct AcceleratorResource {
    QKeyCombination key;
    int id;
};

std::span<const MenuPopupResource> GetMainMenuResource();
std::span<const AcceleratorResource> GetMainAccelerators();
