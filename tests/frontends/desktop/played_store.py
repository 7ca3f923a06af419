"""The store of a player after the first run: no tutorial waits for a tap
and no level is saved. Shared by the desktop tests and figure scripts."""


def played_store():
    s = {"first": False, "high_score": 0, "gold_num": 10, "item1_num": 0, "item2_num": 0, "item3_num": 0,
         "life_now": 5, "level_now": 1, "music_on": True, "sound_on": True, "double_on": False,
         "time_last": 1.0, "issave": False, "is_patterns_guided": True, "is_tribble_guided": True}
    for n in range(1001, 1101):
        s[str(n)] = 1000
    return s
