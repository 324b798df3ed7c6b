#pragma once

namespace kelvo::themekind {

// A widget takes its themed look by carrying the dynamic property `property` with one of the
// values below, e.g. `button->setProperty(themekind::property, themekind::filledButton)`;
// the theme's style sheet selects on it (QPushButton[kind="filled"]).
inline constexpr char property[] = "kind";

inline constexpr char screen[] = "screen";           // a page: the surface colour
inline constexpr char topBar[] = "topBar";           // the bar at the top of a page
inline constexpr char topBarTitle[] = "topBarTitle"; // the QLabel with the page title in it
inline constexpr char card[] = "card";               // a QFrame or QWidget holding a card's content
inline constexpr char filledButton[] = "filled";     // QPushButton
inline constexpr char outlinedButton[] = "outlined"; // QPushButton
inline constexpr char divider[] = "divider";                 // a horizontal rule: 1 px high
inline constexpr char verticalDivider[] = "verticalDivider"; // a vertical rule: 1 px wide

} // namespace kelvo::themekind
