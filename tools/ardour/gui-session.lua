-- Run by tools/ardour/gui.sh through ardour7-lua: makes a session on Ardour's dummy
-- backend with one mono track that has VESKA as its first plug-in, for the GUI to open.

dofile ("tools/ardour/session.lua")
-- The device the GUI's engine setting names, so that it does not ask about a changed one.
makeDummySession (os.getenv ("VESKA_ARDOUR_SESSION"), "Silence")

local track = Session:new_audio_track (1, 2, nil, 1, "guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, "VESKA", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "VESKA is not among Ardour's VST3 plug-ins (scan it first)")
track:add_processor_by_index (plugin, 0, nil, true)

Session:save_state ("", false, false, false, false, false)
print ("session made")
close_session ()
