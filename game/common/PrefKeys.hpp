#pragma once
// Every key the game keeps in the preference store. The score keeper owns the table; the
// level builder, the screens, the skins and the level analytics read and write these keys.
namespace game {

inline constexpr const char* kLevelPref = "Level";
inline constexpr const char* kHighscorePref = "Highscore";
inline constexpr const char* kCurrentScorePref = "CurrentScore";
inline constexpr const char* kBallIdPref = "ball_Id";
inline constexpr const char* kSkinCountPref = "skin_count";
inline constexpr const char* kNumberTriesPref = "numbertries";
inline constexpr const char* kTimePlayLevelPref = "timeplaylevel";

} // namespace game
