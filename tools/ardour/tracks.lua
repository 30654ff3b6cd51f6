-- Run by tools/ardour/check.sh through ardour7-lua: one session on Ardour's dummy backend
-- (pink noise on every capture port), a mono and a stereo audio track with VESKA on each,
-- and the same two tracks without it, all monitoring their input. After two seconds it
-- prints each track's peak meter (a mono track without VESKA has no right channel there).

dofile ("tools/ardour/session.lua")
makeDummySession (os.getenv ("VESKA_ARDOUR_SESSION"), "Pink Noise")

local function addTrack (inputs, name, withVeska)
	local tracks = Session:new_audio_track (inputs, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()
	track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	if withVeska then
		local plugin = ARDOUR.LuaAPI.new_plugin (Session, "VESKA", ARDOUR.PluginType.VST3, "")
		assert (not plugin:isnil (), "VESKA is not among Ardour's VST3 plug-ins (scan it first)")
		track:add_processor_by_index (plugin, 0, nil, true)
	end
	return track
end

local tracks = {
	addTrack (1, "mono VESKA", true),
	addTrack (2, "stereo VESKA", true),
	addTrack (1, "mono dry", false),
	addTrack (2, "stereo dry", false),
}

sleep (2)

for _, track in ipairs (tracks) do
	local meter = track:peak_meter ()
	print (string.format ("meter %-14s L %8.2f dBFS  R %8.2f dBFS", track:name (),
		meter:meter_level (0, ARDOUR.MeterType.MeterPeak), meter:meter_level (1, ARDOUR.MeterType.MeterPeak)))
end

close_session ()
