-- Drives Ardour's headless Lua session tool the way a user works with the plug-in:
--   ardour7-lua session.lua create <folder> <name> <values file>
--       new session, a stereo track with Tovel v2, parameters changed, saved; the values the
--       host reads back are written to <values file>
--   ardour7-lua session.lua check <folder> <name> <values file>
--       reopens the saved session in this new process, compares every parameter with <values
--       file>, then lets audio run through the track and checks that the plug-in outputs sound
--   ardour7-lua session.lua mono <folder> <name> <values file>
--       new session with a mono track with strict I/O, as Ardour's Add Track dialog makes them;
--       checks that the plug-in on it outputs the dry signal at Mix 0, sound at its defaults and
--       silence with Probability 0
--       (<values file> only names the verdict file)
-- When everything held, writes "OK" to <values file>.<mode> once the session is closed, the last
-- thing before the tool exits; a run that leaves no such file failed. (Ardour's own messages on
-- stderr interleave with what this prints, so printed lines are for people, not for checking.)

local mode, folder, name, values_file = arg[1], arg[2], arg[3], arg[4]

-- Normalised values (VST3 hosts set parameters in 0..1), in host order:
-- Size, Repeats, Probability, Direction, Envelope, Stereo, Mode, Mix.
-- Repeats 23/45 is exactly 28; Direction 1 is Alternate, Stereo 1 Link, Mode 0 Sum.
local wanted = { 0.25, 23 / 45, 0.75, 1.0, 0.5, 1.0, 0.0, 0.5 }
local parameter_count = 8

local function fail (why)
  print ("RESULT FAIL: " .. why)
  os.exit (1)
end

local function succeed ()
  close_session ()
  local out = io.open (values_file .. "." .. mode, "w")
  out:write ("OK\n")
  out:close ()
  print ("RESULT OK")
end

local function start_engine ()
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  if not backend then fail ("no Dummy backend") end
  -- A test signal on the dummy inputs, so that the track has something to process.
  backend:set_device_name ("Sine Wave")
  if AudioEngine:start (false) ~= 0 then fail ("engine did not start") end
end

local function find_plugin ()
  local track = Session:route_by_name ("Tovel")
  if track:isnil () then fail ("track not found") end
  local proc = track:nth_plugin (0)
  if proc:isnil () or proc:display_name () ~= "Tovel v2" then fail ("plug-in not on the track") end
  return track, proc
end

local function read_values (proc)
  local v = {}
  for i = 0, parameter_count - 1 do
    v[#v + 1] = ARDOUR.LuaAPI.get_processor_param (proc, i)
  end
  return v
end

-- The loudest level on the track's output over the given time (the meter's maximum since its
-- reset; the plain peak reading falls off slowly and would still show earlier sound), over the
-- channels the track has where it is metered (one on a mono track with strict I/O).
function track_peak (track, seconds)
  local meter = track:peak_meter ()
  meter:reset_max ()
  ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
  local peak = -math.huge
  for c = 0, meter:input_streams ():n_audio () - 1 do
    peak = math.max (peak, meter:meter_level (c, ARDOUR.MeterType.MeterMaxPeak))
  end
  return peak
end

-- A mono track with strict I/O: the plug-in gets one channel in and one out, and Ardour 7.3
-- still hands it as many channels per bus as the plug-in's default (stereo) layout has. The
-- Dummy backend's sine on the track's input, monitored, is the known signal.
local function check_mono_strict_track ()
  local s = create_session (folder, name, 48000)
  if not s then fail ("session not created") end
  local tracks = Session:new_audio_track (1, 2, nil, 1, "Mono", -1, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front ()
  track:set_strict_io (true)
  if not track:strict_io () then fail ("the mono track has no strict I/O") end
  track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  ARDOUR.LuaAPI.usleep (500000)
  local dry = track_peak (track, 1.0)
  print (string.format ("mono track output peak without the plug-in: %.2f dBFS", dry))
  if dry < -40 then fail ("no signal on the mono track's input") end

  local proc = ARDOUR.LuaAPI.new_plugin (Session, "Tovel v2", ARDOUR.PluginType.VST3, "")
  if proc:isnil () then fail ("Ardour does not know the plug-in") end
  if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("plug-in not added to the mono track") end
  local insert = proc:to_insert ()
  print (string.format ("plug-in on the mono track: %d in, %d out",
                        insert:input_streams ():n_audio (), insert:output_streams ():n_audio ()))
  if insert:input_streams ():n_audio () ~= 1 or insert:output_streams ():n_audio () ~= 1 then
    fail ("the plug-in on the mono track is not mono to mono")
  end

  -- Mix 0: once the mix is there (it glides as a 4 Hz one-pole), the output is the dry signal.
  ARDOUR.LuaAPI.set_processor_param (proc, 7, 0.0)
  ARDOUR.LuaAPI.usleep (1500000)
  local mixed = track_peak (track, 1.0)
  print (string.format ("mono track output peak, plug-in at Mix 0: %.2f dBFS", mixed))
  if math.abs (mixed - dry) > 0.1 then fail ("the mono track at Mix 0 is not at the dry level") end

  -- Back at its defaults (Gate, Mix 100 %, every event repeating) the output is the repeats.
  ARDOUR.LuaAPI.set_processor_param (proc, 7, 1.0)
  ARDOUR.LuaAPI.usleep (1000000)
  local wet = track_peak (track, 1.0)
  print (string.format ("mono track output peak, plug-in at its defaults: %.2f dBFS", wet))
  if wet < -40 then fail ("the plug-in on the mono track is silent at its defaults") end

  -- Probability 0 keeps Gate's wet path silent: the sound stops, so it was the plug-in's output
  -- (a host that passed the track's signal around the plug-in would pass both checks above).
  ARDOUR.LuaAPI.set_processor_param (proc, 2, 0.0)
  ARDOUR.LuaAPI.usleep (2500000)
  local silent = track_peak (track, 1.0)
  print (string.format ("mono track output peak with Probability 0: %.1f dBFS", silent))
  if silent > -90 then fail ("the mono track is not silent with Gate and Probability 0") end
end

start_engine ()

if mode == "create" then
  local s = create_session (folder, name, 48000)
  if not s then fail ("session not created") end

  local tracks = Session:new_audio_track (2, 2, nil, 1, "Tovel", -1, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front ()
  local proc = ARDOUR.LuaAPI.new_plugin (Session, "Tovel v2", ARDOUR.PluginType.VST3, "")
  if proc:isnil () then fail ("Ardour does not know the plug-in (scanner cache missing?)") end
  if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("plug-in not added") end

  local defaults = read_values (proc)
  for i = 1, parameter_count do
    if not ARDOUR.LuaAPI.set_processor_param (proc, i - 1, wanted[i]) then fail ("cannot set parameter " .. i) end
  end
  local got = read_values (proc)

  local out = io.open (values_file, "w")
  for i = 1, parameter_count do
    if math.abs (got[i] - defaults[i]) < 1e-3 then fail ("parameter " .. i .. " did not change") end
    out:write (string.format ("%.9f\n", got[i]))
    print (string.format ("set parameter %d: %.6f (default %.6f)", i, got[i], defaults[i]))
  end
  out:close ()

  -- Saved at once, the way a user saves right after turning a knob.
  Session:save_state ("", false, false, false)
  succeed ()

elseif mode == "check" then
  local s = load_session (folder, name)
  if not s then fail ("session did not load") end
  local track, proc = find_plugin ()

  local expected = {}
  for line in io.lines (values_file) do expected[#expected + 1] = tonumber (line) end
  if #expected ~= parameter_count then fail ("values file incomplete") end

  local got = read_values (proc)
  for i = 1, parameter_count do
    print (string.format ("restored parameter %d: %.6f (saved %.6f)", i, got[i], expected[i]))
    if math.abs (got[i] - expected[i]) > 1e-5 then fail ("parameter " .. i .. " did not come back") end
  end

  -- Let the engine run the dummy input through the track (transport stopped, input monitored).
  track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local peak = track_peak (track, 3.0)
  print (string.format ("track output peak with the restored settings: %.1f dBFS", peak))
  if peak < -40 then fail ("no sound came out of the track") end

  -- Gate with Probability 0 keeps the wet path silent and Mix 100 % drops the dry signal: the
  -- sound must stop, which only happens when the audio really runs through the plug-in.
  ARDOUR.LuaAPI.set_processor_param (proc, 2, 0.0)
  ARDOUR.LuaAPI.set_processor_param (proc, 6, 1.0)
  ARDOUR.LuaAPI.set_processor_param (proc, 7, 1.0)
  -- The event already drawn may go on repeating for up to Size x Repeats (about 1.8 s here);
  -- after it the plug-in's gain and mix smoothing settle.
  ARDOUR.LuaAPI.usleep (2500000)
  local silent = track_peak (track, 1.0)
  print (string.format ("track output peak with Gate and Probability 0: %.1f dBFS", silent))
  if silent > -90 then fail ("the track is not silent with Gate and Probability 0") end

  succeed ()

elseif mode == "mono" then
  check_mono_strict_track ()
  succeed ()
else
  fail ("unknown mode " .. tostring (mode))
end
